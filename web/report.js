// d88info's report on the image shown: its first part in the page, the whole
// of a long one offered as a download.
'use strict';

// eslint-disable-next-line no-unused-vars
const d88cutReport = (function () {
  const { $, blobUrl } = d88cutShared;
  const sjis = new TextDecoder('shift_jis');
  const utf8 = new TextDecoder('utf-8');
  // The most of a report the page puts into its <pre>.
  const SHOWN_BYTES = 1 << 20;
  const NEWLINE = 10;

  // The report the worker sent: its first SHOWN_BYTES cut after a whole line,
  // and how many lines are left out.
  function take(data) {
    const bytes = data.report;
    let shown = bytes;
    let more = 0;
    if (bytes.length > SHOWN_BYTES) {
      const end = bytes.lastIndexOf(NEWLINE, SHOWN_BYTES - 1) + 1;
      shown = bytes.subarray(0, end);
      for (let i = end; i < bytes.length; ++i) if (bytes[i] === NEWLINE) more += 1;
    }
    return {
      done: data.done,
      text: data.done ? utf8.decode(shown) : sjis.decode(data.errors),
      more,
      size: bytes.length,
      url: more ? blobUrl(bytes, 'text/plain') : null,
    };
  }

  function forget(report) {
    if (report && report.url) URL.revokeObjectURL(report.url);
  }

  function show(current, T) {
    const report = current.report;
    $('report').hidden = !report;
    $('report').textContent = report ? report.text : '';
    // The report is in the language it was asked in, until it is asked again.
    $('report').lang = (report && report.language) || document.documentElement.lang;
    $('report-button').textContent = report ? T.reportUpdate : T.html.reportShow;
    $('report-cut').hidden = !report || !report.more;
    if (report && report.more) {
      $('report-cut-text').textContent = T.reportCut(report.more, T.bytes(report.size));
      const link = $('report-download');
      link.href = report.url;
      link.download = current.file.name.replace(/\.[^.]*$/, '') + '-d88info.txt';
      link.textContent = T.reportDownload;
    }
  }

  return { take, forget, show };
})();
