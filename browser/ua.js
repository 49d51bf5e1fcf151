// Browser detection of the tavicore result browser. The tree script needs
// only the standard document interface, which every current browser has;
// this file records what the page runs in, for scripts that want to know.
var TavimoroBrowser = {
  hasDOM: !!(document.getElementById && document.createElement),
  userAgent: navigator.userAgent
};
