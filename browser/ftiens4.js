// Navigation tree of the tavicore result browser.
//
// The tree page loads this script, then the run's tree data file (x.js),
// which sets the display switches below and builds the tree:
//   foldersTree = gFld("<i>title</i>", "link")        the root folder
//   auxN = insFld(parent, gFld("title", "link"))      a folder
//   insDoc(parent, gLnk("R", "title", "link"))        a leaf
// and finally calls initializeDocument(), which draws the tree into the page.
//
// Display switches (1 on, 0 off):
//   USETEXTLINKS  a folder's title opens its link (else only its box does)
//   STARTALLOPEN  every folder starts open; otherwise the root and the most
//                 recent run (the last folder under the root) start open
//   WRAPTEXT      long titles wrap; otherwise they stay on one line
//   PRESERVESTATE the open folders are remembered while the browser tab lives
//   HIGHLIGHT     the entry last clicked is highlighted
//   ICONPATH      directory of icon images; this script draws its icons with
//                 its style sheet and needs none
// Link targets of gLnk: "R" the document frame beside the tree (basefrm),
// "B" a new window, "T" the whole window, "S" the tree frame itself.

var USETEXTLINKS = 0;
var STARTALLOPEN = 0;
var WRAPTEXT = 0;
var PRESERVESTATE = 0;
var HIGHLIGHT = 0;
var ICONPATH = '';
var foldersTree = null;
// Declared so that a tree line naming a level that was never opened hangs
// its entry under the root instead of stopping the script.
var aux1, aux2, aux3, aux4, aux5, aux6, aux7, aux8, aux9;

var treeTargets = { R: 'basefrm', B: '_blank', T: '_top', S: '_self' };
var treeNodeCount = 0;
var treeHighlighted = null;

function gFld(title, link) {
  return { isFolder: true, title: title, link: link, target: 'R', children: [], isOpen: false,
           id: treeNodeCount++ };
}

function gLnk(target, title, link) {
  return { isFolder: false, title: title, link: link, target: target, id: treeNodeCount++ };
}

function treeParent(parent) {
  return parent && parent.isFolder ? parent : foldersTree;
}

function insFld(parent, folder) {
  treeParent(parent).children.push(folder);
  return folder;
}

function insDoc(parent, doc) {
  treeParent(parent).children.push(doc);
  return doc;
}

// The style sheet lies beside this script.
(function loadTreeStyle() {
  var scripts = document.getElementsByTagName('script');
  for (var i = 0; i < scripts.length; i++) {
    var src = scripts[i].getAttribute('src') || '';
    if (/ftiens4\.js$/.test(src)) {
      var sheet = document.createElement('link');
      sheet.rel = 'stylesheet';
      sheet.href = src.replace(/ftiens4\.js$/, 'ftie4style.css');
      document.getElementsByTagName('head')[0].appendChild(sheet);
      return;
    }
  }
})();

function treeStateKey() {
  return 'tavimoroTree:' + location.pathname;
}

function treeSavedState() {
  if (!PRESERVESTATE) return null;
  try {
    var saved = window.sessionStorage.getItem(treeStateKey());
    return saved === null ? null : saved.split(',');
  } catch (e) {
    return null;
  }
}

function treeSaveState() {
  if (!PRESERVESTATE) return;
  var open = [];
  (function collect(folder) {
    if (folder.isOpen) open.push(String(folder.id));
    folder.children.forEach(function (child) { if (child.isFolder) collect(child); });
  })(foldersTree);
  try { window.sessionStorage.setItem(treeStateKey(), open.join(',')); } catch (e) { }
}

function treeSetOpen(folder, open) {
  folder.isOpen = open;
  folder.box.textContent = open ? '\u2212' : '+';
  folder.row.className = folder.row.className.replace(/ ?folder-(open|closed)/, '') +
                         (open ? ' folder-open' : ' folder-closed');
  folder.childBlock.style.display = open ? 'block' : 'none';
}

function treeHighlight(node) {
  if (!HIGHLIGHT) return;
  if (treeHighlighted) treeHighlighted.row.className = treeHighlighted.row.className.replace(/ ?highlighted/, '');
  treeHighlighted = node;
  node.row.className += ' highlighted';
}

function treeTitle(node) {
  var target = treeTargets[node.target] || treeTargets.R;
  var title;
  if (node.link && (!node.isFolder || USETEXTLINKS)) {
    title = document.createElement('a');
    title.href = node.link;
    title.target = target;
  } else {
    title = document.createElement('span');
  }
  title.className = 'title';
  title.innerHTML = node.title;
  title.onclick = function () {
    treeHighlight(node);
    if (node.isFolder && !node.isOpen) {
      treeSetOpen(node, true);
      treeSaveState();
    }
  };
  return title;
}

function treeDraw(node, into) {
  var row = document.createElement('div');
  row.className = 'tree-row ' + (node.isFolder ? 'tree-folder' : 'tree-doc');
  node.row = row;
  if (node.isFolder) {
    node.box = document.createElement('span');
    node.box.className = 'box';
    node.box.onclick = function () {
      treeSetOpen(node, !node.isOpen);
      treeSaveState();
    };
    row.appendChild(node.box);
  }
  var icon = document.createElement('span');
  icon.className = 'icon';
  row.appendChild(icon);
  row.appendChild(treeTitle(node));
  into.appendChild(row);
  if (node.isFolder) {
    node.childBlock = document.createElement('div');
    node.childBlock.className = 'tree-children';
    node.children.forEach(function (child) { treeDraw(child, node.childBlock); });
    into.appendChild(node.childBlock);
  }
}

function treeOpenAtStart(root) {
  var saved = treeSavedState();
  (function visit(folder, depth) {
    var open;
    if (saved) open = saved.indexOf(String(folder.id)) >= 0;
    else if (STARTALLOPEN) open = true;
    else open = depth === 0 || (depth === 1 && folder === treeLastFolder(root));
    treeSetOpen(folder, open);
    folder.children.forEach(function (child) { if (child.isFolder) visit(child, depth + 1); });
  })(root, 0);
}

function treeLastFolder(folder) {
  for (var i = folder.children.length - 1; i >= 0; i--)
    if (folder.children[i].isFolder) return folder.children[i];
  return null;
}

function initializeDocument() {
  if (!foldersTree) return;
  var tree = document.createElement('div');
  tree.className = 'tavimoro-tree' + (WRAPTEXT ? ' wrap' : ' nowrap');
  treeDraw(foldersTree, tree);
  treeOpenAtStart(foldersTree);
  document.body.appendChild(tree);
}
