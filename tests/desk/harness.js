'use strict';
// The harness page's own script: the desk's modules wired as the page will wire them,
// with hooks for the test. Requests here are the intake test's stand-ins, told by their
// first eight bytes.
(function () {
  var D = window.TalvenorDesk;
  var MAGIC = [0x9e, 0x54, 0x56, 0x00, 0x52, 0x51, 0x0d, 0x0a];
  function looksLikeRequest(bytes) {
    return MAGIC.every(function (m, i) { return bytes[i] === m; });
  }
  D.installDeskStyle();
  window.deskEvents = [];
  window.desk = D.createDeskTable(document.getElementById('desk'), {
    onOpen: function (row) { window.deskEvents.push({ open: row.file }); },
    onCompare: function (row, others) {
      window.deskEvents.push({ compare: row.file, with: others.map(function (o) { return o.file; }) });
    },
  });
  window.historyControls = D.createHistoryControls(document.getElementById('history'));
  window.intakeResults = null;
  // The small bounds of the C++ side's test driver (desk_driver.cpp, SmallLimits).
  var SMALL_LIMITS = { requestBytes: 4096, messageBytes: 12288, headerBytes: 1024, depth: 4, memberBytes: 4096,
    expansionRatio: 2, expansionFloor: 1024, expandedBytes: 4000, members: 4 };
  window.intakeLimits = {};
  window.useSmallLimits = function () { window.intakeLimits = SMALL_LIMITS; window.intakeResults = null; };
  document.getElementById('mails').addEventListener('change', async function (event) {
    var results = [];
    for (var file of event.target.files) {
      var read = await D.readIntake(file, looksLikeRequest, window.intakeLimits);
      results.push({
        name: file.name,
        failure: read.failure && { cause: read.failure.cause, limit: read.failure.limit },
        items: read.items.map(function (item) {
          var out = { kind: item.kind, path: D.originPath(item.chain), chain: item.chain };
          if (item.bytes) out.bytes = D.hex(item.bytes);
          if (item.refusal) { out.cause = item.refusal.cause; out.limit = item.refusal.limit; }
          return out;
        }),
      });
    }
    window.intakeResults = JSON.stringify(results);
  });
  document.body.setAttribute('data-ready', '1');
})();
