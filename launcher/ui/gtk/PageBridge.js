// Runs at document start in every frame of a hosted page, before the page's own scripts.
// It gives the page window.external and tells the host what happens in this frame: WebKit's
// own load signals cover the top document only, and its messages carry no frame identity, so
// every message says where it comes from.
(function () {
  'use strict';
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.zolva;
  if (!handler) return;
  const isTop = window === window.top;
  const post = (message) => {
    message.href = String(location.href);
    message.top = isTop;
    handler.postMessage(message);
  };

  // window.external: member names are case-sensitive; a call that needs its text and has none
  // throws in the page and sends nothing.
  const needsText = (name) =>
    function (text) {
      if (arguments.length < 1) throw new TypeError('window.external.' + name + ' needs an argument');
      post({kind: 'call', name: name, argument: String(text)});
    };
  const external = {
    getNewMsg() {
      post({kind: 'call', name: 'getNewMsg'});
    },
    getGsName: needsText('getGsName'),
    consoleMsg: needsText('consoleMsg'),
  };
  Object.defineProperty(external, 'ismc', {value: true, enumerable: true});
  try {
    Object.defineProperty(window, 'external', {value: Object.freeze(external), writable: false, configurable: false});
  } catch (e) {
    // Defined already in this frame (a second injection): the first one stays.
  }

  if (!isTop) post({kind: 'navigated'});
  post({kind: 'scripts'});

  // At most five frames per level are read, as far down as they go.
  const framesAllowed = () => {
    let w = window;
    while (w !== w.top) {
      const parent = w.parent;
      let index = 0;
      while (index < parent.frames.length && parent.frames[index] !== w) index++;
      if (index >= 5) return false;
      w = parent;
    }
    return true;
  };
  const kLimit = 8192;
  const seen = new WeakSet();
  const collect = () => {
    const found = [];
    for (const element of document.getElementsByTagName('param')) {
      if (seen.has(element)) continue;
      seen.add(element);
      const name = element.getAttribute('name');
      if (name === null) continue;
      found.push([name.slice(0, kLimit), (element.getAttribute('value') || '').slice(0, kLimit)]);
    }
    if (found.length > 0) post({kind: 'params', list: found});
  };
  if (framesAllowed()) {
    document.addEventListener('DOMContentLoaded', () => {
      collect();
      new MutationObserver(collect).observe(document, {childList: true, subtree: true});
    });
  }
  if (!isTop) window.addEventListener('load', () => post({kind: 'complete'}));
})();
