// The module's settings, made before its script (which takes them up as Module). The
// module is inlined as a data: address; it is decoded here and instantiated from its
// bytes, so that the page never fetches anything, not even that address.
var Module = {
  instantiateWasm: function (imports, receive) {
    WebAssembly.instantiate(tryParseAsDataURI(wasmBinaryFile), imports).then(function (result) {
      receive(result.instance, result.module);
    });
    return {};
  },
};
