// The client of the worker that runs the module: d88cutWorker (the module and
// worker.js) in a Web Worker made from the function's source text, which works
// from file:// as from a server; where no worker can be made, or the worker's
// module cannot start, on this thread, without Cancel.
/* global d88cutWorker, d88cutArchiveModule */
'use strict';

// Starts the module; hear(message) receives what it says (worker.js lists the
// messages, and {type: 'failed', reason: 'crash'} when the worker dies). The
// client: post(job), restart() (a new worker, in place of the one at work)
// and cancellable (whether restart() can stop a job).
// eslint-disable-next-line no-unused-vars
function startD88cutWorker(hear) {
  let engine = null;

  function inWorker(pending) {
    let ready = false;
    let worker = null;
    const self = {
      cancellable: true,
      post(job) { if (ready) worker.postMessage(job); else pending.push(job); },
      stop() { worker.terminate(); },
    };
    const receive = (data) => {
      if (engine !== self) return;
      if (data.type === 'ready') {
        ready = true;
        pending.splice(0).forEach((job) => self.post(job));
      }
      if (data.type === 'failed' && data.reason === 'start') engine = onThisThread(pending);
      else hear(data);
    };
    try {
      // The archive reader, once the page has loaded it, goes before the worker's function.
      const archives = typeof d88cutArchiveModule === 'function' ? d88cutArchiveModule.toString() + '\n' : '';
      const source = archives + '(' + d88cutWorker.toString() + ')({ post: (m, t) => postMessage(m, t || []), ' +
        'set receive(f) { onmessage = (e) => f(e.data); } });';
      const url = d88cutShared.blobUrl(source, 'text/javascript');
      worker = new Worker(url);
      worker.onmessage = (event) => {
        if (event.data.type === 'ready') URL.revokeObjectURL(url);
        receive(event.data);
      };
      worker.onerror = (event) => {
        event.preventDefault();
        if (engine !== self) return;
        if (!ready) engine = onThisThread(pending);
        else hear({ type: 'failed', reason: 'crash', message: event.message });
      };
      return self;
    } catch (error) {
      return onThisThread(pending);
    }
  }

  function onThisThread(pending) {
    const port = { post: (data) => setTimeout(() => { if (engine === self) hear(data); }, 0), receive: null };
    const self = {
      cancellable: false,
      post(job) { port.receive(job); },
      stop() {},
    };
    d88cutWorker(port);
    pending.forEach((job) => self.post(job));
    return self;
  }

  engine = inWorker([]);
  return {
    get cancellable() { return engine.cancellable; },
    post(job) { engine.post(job); },
    restart() {
      engine.stop();
      engine = inWorker([]);
    },
  };
}
