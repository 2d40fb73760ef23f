// The module is inlined as a data: address; it is decoded here and instantiated from
// its bytes, so that the page never fetches anything, not even that address. That
// waits until the page's script has run, so that the controls answer first (files
// given meanwhile wait for the reader, page.js).
Module['instantiateWasm'] = function (imports, receive) {
  setTimeout(function () {
    WebAssembly.instantiate(tryParseAsDataURI(wasmBinaryFile), imports).then(function (result) {
      receive(result.instance, result.module);
    });
  }, 0);
  return {};
};
