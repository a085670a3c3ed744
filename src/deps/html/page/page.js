/* sqlxdeps' page script: reads the data element, draws the object list lazily, and shows the selected
 * object (named by its key in the URL fragment) with its dependencies, dependents, evidence and a layered
 * drawing of its neighbourhood.
 *
 * The data (JSON in the script element of id "data", type application/json), arrays of positional fields:
 *   version       1
 *   title         text for the heading
 *   databases     [name, ...]                       objects index into it
 *   types         [name, ...]
 *   contexts      ["code", "dynamic", "string", "comment"]   context codes 0..3
 *   tiers         ["unreferenced", "comment-only", "string-only", "dynamic-only"]
 *   objects       [[database, type, name, key, file, listPosition], ...]
 *   edges         [from, to, code, dynamic, string, comment, ...]   six numbers per edge, flat
 *   evidence      [[line, column, context, lineText, start, length, ...], ...]   one array per edge
 *                 (start and length in Unicode characters of lineText, which is cut around the mention)
 *   cycles        [[[object, ...], [from, to, ...]], ...]
 *   unused        [object, tier, ...]
 *   chosen        [context, ...]                   the contexts ticked when the page opens
 *   limits        {referencesPerEdge, lineChars, evidenceBytes, budgetReached}
 *
 * Every text from the data reaches the document through textContent or createTextNode, never as markup.
 */
(function () {
  'use strict';

  var CONTEXTS = ['code', 'dynamic', 'string', 'comment'];
  var SVG_NS = 'http://www.w3.org/2000/svg';
  var ROW_HEIGHT = 30;
  var LAYER_LIMIT = 16;     // nodes drawn per layer; the rest are summed up in one node
  var RELATIONS_SHOWN = 100; // dependencies or dependents listed before "Show all"
  var TIER_SHOWN = 300;

  var data = JSON.parse(document.getElementById('data').textContent);
  var objects = data.objects;
  var count = objects.length;

  // ---- The graph as compressed rows: edge ids by source and by target. ----
  var edgeCount = data.edges.length / 6;
  var edgeFrom = new Uint32Array(edgeCount);
  var edgeTo = new Uint32Array(edgeCount);
  var edgeCounts = new Uint32Array(edgeCount * 4);
  for (var e = 0; e < edgeCount; e++) {
    edgeFrom[e] = data.edges[6 * e];
    edgeTo[e] = data.edges[6 * e + 1];
    for (var c = 0; c < 4; c++) edgeCounts[4 * e + c] = data.edges[6 * e + 2 + c];
  }
  data.edges = null;

  function rows(ends) {
    var start = new Uint32Array(count + 1);
    for (var i = 0; i < edgeCount; i++) start[ends[i] + 1]++;
    for (var j = 0; j < count; j++) start[j + 1] += start[j];
    var fill = start.slice(0, count);
    var ids = new Uint32Array(edgeCount);
    for (var k = 0; k < edgeCount; k++) ids[fill[ends[k]]++] = k;
    return { start: start, ids: ids };
  }
  var outRows = rows(edgeFrom);
  var inRows = rows(edgeTo);

  var keyIndex = new Map();
  var nameLower = new Array(count);
  var keyLower = new Array(count);
  for (var o = 0; o < count; o++) {
    keyIndex.set(objects[o][3], o);
    nameLower[o] = objects[o][2].toLowerCase();
    keyLower[o] = objects[o][3].toLowerCase();
  }

  // ---- State ----
  // Contexts that make an edge count, as the page was written for (--context); code and dynamic SQL before.
  var chosen = CONTEXTS.map(function (name, c) { return data.chosen ? data.chosen.indexOf(c) >= 0 : c < 2; });
  var refsIn = new Uint32Array(count);
  var refsOut = new Uint32Array(count);
  var results = new Uint32Array(0);
  var active = -1;       // keyboard position in results
  var selected = -1;     // object index
  var depth = 2;
  var view = 'objects';

  function $(id) { return document.getElementById(id); }
  function el(tag, className, text) {
    var node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;
    return node;
  }
  function svg(tag, attributes) {
    var node = document.createElementNS(SVG_NS, tag);
    for (var name in attributes) node.setAttribute(name, String(attributes[name]));
    return node;
  }
  function clear(node) { while (node.firstChild) node.removeChild(node.firstChild); }
  function plural(n, one, many) { return n.toLocaleString('en') + ' ' + (n === 1 ? one : many); }

  function edgeWeight(e) {
    var sum = 0;
    for (var c = 0; c < 4; c++) if (chosen[c]) sum += edgeCounts[4 * e + c];
    return sum;
  }
  function strongest(e) {
    for (var c = 0; c < 4; c++) if (chosen[c] && edgeCounts[4 * e + c] > 0) return c;
    return 0;
  }
  function countReferences() {
    refsIn.fill(0);
    refsOut.fill(0);
    for (var e = 0; e < edgeCount; e++) {
      var w = edgeWeight(e);
      refsOut[edgeFrom[e]] += w;
      refsIn[edgeTo[e]] += w;
    }
  }
  // Edge ids of an object's dependencies (out) or dependents (in) in the chosen contexts.
  function relations(object, rowsOf) {
    var list = [];
    for (var i = rowsOf.start[object]; i < rowsOf.start[object + 1]; i++) {
      if (edgeWeight(rowsOf.ids[i]) > 0) list.push(rowsOf.ids[i]);
    }
    return list;
  }
  // Transitive dependents: a breadth-first search over the chosen edges into the object.
  function impactOf(object) {
    var seen = new Uint8Array(count);
    var queue = new Uint32Array(count);
    var head = 0, tail = 0;
    seen[object] = 1;
    queue[tail++] = object;
    while (head < tail) {
      var at = queue[head++];
      for (var i = inRows.start[at]; i < inRows.start[at + 1]; i++) {
        var e = inRows.ids[i];
        if (!seen[edgeFrom[e]] && edgeWeight(e) > 0) {
          seen[edgeFrom[e]] = 1;
          queue[tail++] = edgeFrom[e];
        }
      }
    }
    return tail - 1;
  }

  // ---- Search and the lazily drawn list ----
  function search() {
    var query = $('search').value.trim().toLowerCase();
    var database = $('database').value, type = $('type').value;
    var db = database === '' ? -1 : Number(database), ty = type === '' ? -1 : Number(type);
    var exact = [], prefix = [], rest = [];
    for (var o = 0; o < count; o++) {
      if ((db >= 0 && objects[o][0] !== db) || (ty >= 0 && objects[o][1] !== ty)) continue;
      if (query === '') { rest.push(o); continue; }
      var name = nameLower[o];
      if (name === query) exact.push(o);
      else if (name.startsWith(query)) prefix.push(o);
      else if (name.indexOf(query) >= 0 || keyLower[o].indexOf(query) >= 0) rest.push(o);
    }
    results = Uint32Array.from(exact.concat(prefix, rest));
    active = results.length > 0 ? 0 : -1;
    $('result-count').textContent = plural(results.length, 'object', 'objects') +
        (results.length === count ? '' : ' of ' + count.toLocaleString('en'));
    $('list-spacer').style.height = results.length * ROW_HEIGHT + 'px';
    $('list').scrollTop = 0;
    drawList();
  }

  var rowPool = [];
  function drawList() {
    var list = $('list');
    var first = Math.max(0, Math.floor(list.scrollTop / ROW_HEIGHT) - 5);
    var last = Math.min(results.length, Math.ceil((list.scrollTop + list.clientHeight) / ROW_HEIGHT) + 5);
    var used = 0;
    for (var r = first; r < last; r++, used++) {
      if (used === rowPool.length) rowPool.push(makeRow(list));
      fillRow(rowPool[used], r);
    }
    for (var k = used; k < rowPool.length; k++) rowPool[k].row.hidden = true;
    if (active >= 0) list.setAttribute('aria-activedescendant', 'row-' + active);
    else list.removeAttribute('aria-activedescendant');
  }
  function makeRow(list) {
    var row = el('div', 'row');
    row.setAttribute('role', 'option');
    var parts = { row: row, name: el('span', 'name'), meta: el('span', 'meta'), counts: el('span', 'counts') };
    row.appendChild(parts.name);
    row.appendChild(parts.meta);
    row.appendChild(parts.counts);
    row.addEventListener('click', function () {
      active = Number(row.dataset.position);
      select(Number(row.dataset.object));
    });
    list.appendChild(row);
    return parts;
  }
  function fillRow(parts, position) {
    var object = results[position];
    var record = objects[object];
    parts.row.hidden = false;
    parts.row.id = 'row-' + position;
    parts.row.dataset.position = position;
    parts.row.dataset.object = object;
    parts.row.dataset.key = record[3];
    parts.row.style.top = position * ROW_HEIGHT + 'px';
    parts.row.title = record[3];
    parts.row.classList.toggle('active', position === active);
    parts.row.classList.toggle('selected', object === selected);
    parts.row.setAttribute('aria-selected', object === selected ? 'true' : 'false');
    parts.name.textContent = record[2];
    parts.meta.textContent = data.databases[record[0]] + ' \u00b7 ' + data.types[record[1]];
    parts.counts.textContent = 'in ' + refsIn[object] + ' \u00b7 out ' + refsOut[object];
  }
  function moveActive(to) {
    if (results.length === 0) return;
    active = Math.max(0, Math.min(results.length - 1, to));
    var list = $('list');
    var top = active * ROW_HEIGHT;
    if (top < list.scrollTop) list.scrollTop = top;
    else if (top + ROW_HEIGHT > list.scrollTop + list.clientHeight) list.scrollTop = top + ROW_HEIGHT - list.clientHeight;
    drawList();
  }
  function listKeys(event) {
    var page = Math.max(1, Math.floor($('list').clientHeight / ROW_HEIGHT) - 1);
    var moves = { ArrowDown: active + 1, ArrowUp: active - 1, PageDown: active + page, PageUp: active - page,
                  Home: 0, End: results.length - 1 };
    if (event.key in moves) {
      event.preventDefault();
      moveActive(moves[event.key]);
    } else if (event.key === 'Enter' && active >= 0) {
      event.preventDefault();
      select(results[active]);
    }
  }

  // ---- Selection through the fragment, so that back and forward move through it ----
  function select(object) {
    var hash = '#' + encodeURIComponent(objects[object][3]);
    if (location.hash === hash) show(object);
    else location.hash = hash;
  }
  function fromHash() {
    var key = '';
    try { key = decodeURIComponent(location.hash.slice(1)); } catch (error) { key = ''; }
    var object = keyIndex.has(key) ? keyIndex.get(key) : -1;
    if (object >= 0) show(object);
    else if (key !== '') showMissing(key);
  }
  function show(object) {
    selected = object;
    setView('objects');
    var position = Array.prototype.indexOf.call(results, object);
    if (position >= 0) moveActive(position);
    drawList();
    drawDetail();
  }
  function showMissing(key) {
    selected = -1;
    drawList();
    var detail = $('detail');
    clear(detail);
    detail.appendChild(el('p', 'hint', 'No object has the key ' + key + '.'));
  }

  // ---- The detail of the selected object ----
  function objectLink(object) {
    var button = el('button', 'link', objects[object][2]);
    button.type = 'button';
    button.title = objects[object][3];
    button.dataset.key = objects[object][3];
    button.addEventListener('click', function () { select(object); });
    return button;
  }
  function contextBadges(e) {
    var span = el('span', 'contexts');
    for (var c = 0; c < 4; c++) {
      var n = edgeCounts[4 * e + c];
      if (n > 0) span.appendChild(el('span', 'ctx ' + CONTEXTS[c], CONTEXTS[c] + ' ' + n));
      span.appendChild(document.createTextNode(' '));
    }
    return span;
  }
  function markedLine(text, start, length) {
    var chars = Array.from(text);
    var pre = el('pre', 'line');
    pre.appendChild(document.createTextNode(chars.slice(0, start).join('')));
    pre.appendChild(el('mark', '', chars.slice(start, start + length).join('')));
    pre.appendChild(document.createTextNode(chars.slice(start + length).join('')));
    return pre;
  }
  function evidenceList(e) {
    var kept = data.evidence[e];
    var list = el('ol', 'evidence');
    for (var i = 0; i + 5 < kept.length; i += 6) {
      var item = el('li', 'reference');
      item.dataset.line = kept[i];
      item.dataset.context = CONTEXTS[kept[i + 2]];
      item.appendChild(el('span', 'where',
          'line ' + kept[i] + ', column ' + kept[i + 1] + ' \u00b7 ' + CONTEXTS[kept[i + 2]]));
      item.appendChild(markedLine(kept[i + 3], kept[i + 4], kept[i + 5]));
      list.appendChild(item);
    }
    var total = 0;
    for (var c = 0; c < 4; c++) total += edgeCounts[4 * e + c];
    if (kept.length / 6 < total) {
      list.appendChild(el('li', 'note', (kept.length / 6) + ' of ' + plural(total, 'reference', 'references') +
          ' shown (sqlxdeps refs lists them all)'));
    }
    return list;
  }
  function relationList(edges, other, title, className) {
    var section = el('section', className);
    section.appendChild(el('h3', '', title + ' (' + edges.length + ')'));
    if (edges.length === 0) {
      section.appendChild(el('p', 'note', 'None in the chosen contexts.'));
      return section;
    }
    var list = el('ul', 'relations');
    var fill = function (limit) {
      clear(list);
      for (var i = 0; i < Math.min(limit, edges.length); i++) {
        var e = edges[i];
        var item = el('li', 'relation');
        item.dataset.key = objects[other(e)][3];
        var head = el('div', 'relation-head');
        head.appendChild(objectLink(other(e)));
        head.appendChild(el('span', 'meta', data.databases[objects[other(e)][0]] + ' \u00b7 ' +
            data.types[objects[other(e)][1]]));
        head.appendChild(contextBadges(e));
        item.appendChild(head);
        item.appendChild(evidenceList(e));
        list.appendChild(item);
      }
    };
    fill(RELATIONS_SHOWN);
    section.appendChild(list);
    if (edges.length > RELATIONS_SHOWN) {
      var more = el('button', '', 'Show all ' + edges.length);
      more.type = 'button';
      more.addEventListener('click', function () { fill(edges.length); more.remove(); });
      section.appendChild(more);
    }
    return section;
  }
  function byName(a, b) { return nameLower[a] < nameLower[b] ? -1 : nameLower[a] > nameLower[b] ? 1 : a - b; }

  function drawDetail() {
    var detail = $('detail');
    clear(detail);
    if (selected < 0) return;
    var record = objects[selected];
    detail.appendChild(el('h2', 'object-name', record[2]));
    var facts = el('dl', 'facts');
    var fact = function (term, value, id) {
      facts.appendChild(el('dt', '', term));
      var dd = el('dd', '', value);
      if (id) dd.id = id;
      facts.appendChild(dd);
    };
    fact('Key', record[3], 'selected-key');
    fact('Database', data.databases[record[0]]);
    fact('Type', data.types[record[1]]);
    fact('File', record[4], 'selected-file');
    fact('List position', String(record[5]));
    var impact = impactOf(selected);
    fact('Impact', plural(impact, 'object depends', 'objects depend') + ' on it, directly or through others',
        'impact');
    detail.appendChild(facts);

    var out = relations(selected, outRows).sort(function (a, b) { return byName(edgeTo[a], edgeTo[b]); });
    var into = relations(selected, inRows).sort(function (a, b) { return byName(edgeFrom[a], edgeFrom[b]); });
    detail.appendChild(drawingSection());
    detail.appendChild(relationList(out, function (e) { return edgeTo[e]; }, 'Dependencies: what it uses',
        'dependencies'));
    detail.appendChild(relationList(into, function (e) { return edgeFrom[e]; }, 'Dependents: what uses it',
        'dependents'));
  }

  // ---- The drawing: layered, what the object uses to the left, what uses it to the right ----
  function drawingSection() {
    var section = el('section', 'neighbourhood');
    section.appendChild(el('h3', '', 'Neighbourhood'));
    var controls = el('div', 'drawing-controls');
    var label = el('label', '', 'Levels ');
    var levels = el('select');
    levels.id = 'depth';
    for (var d = 1; d <= 3; d++) {
      var option = el('option', '', String(d));
      option.value = String(d);
      if (d === depth) option.selected = true;
      levels.appendChild(option);
    }
    levels.addEventListener('change', function () {
      depth = Number(levels.value);
      var box = section.querySelector('.drawing');
      box.replaceWith(drawing(selected));
    });
    label.appendChild(levels);
    controls.appendChild(label);
    var legend = el('span', 'legend');
    legend.appendChild(el('span', '', 'left: what it uses; right: what uses it; arrows point at what is used.'));
    for (var c = 0; c < 4; c++) if (chosen[c]) legend.appendChild(el('span', CONTEXTS[c], '\u2500 ' + CONTEXTS[c]));
    controls.appendChild(legend);
    section.appendChild(controls);
    section.appendChild(drawing(selected));
    return section;
  }

  // Layers by breadth-first search each way; a node stands once, at its first place. Each layer is ordered
  // by the mean position of the nodes it hangs from (the barycentre), which keeps crossings few.
  function layout(center) {
    var layerOf = new Map();
    layerOf.set(center, 0);
    var layers = { 0: [center] };
    var more = {};
    [[-1, outRows, edgeTo], [1, inRows, edgeFrom]].forEach(function (way) {
      var sign = way[0], rowsOf = way[1], far = way[2];
      var frontier = [center];
      for (var level = 1; level <= depth && frontier.length > 0; level++) {
        var next = [], parents = new Map();
        frontier.forEach(function (node, index) {
          for (var i = rowsOf.start[node]; i < rowsOf.start[node + 1]; i++) {
            var e = rowsOf.ids[i];
            if (edgeWeight(e) === 0) continue;
            var other = far[e];
            if (layerOf.has(other) && layerOf.get(other) !== sign * level) continue;
            if (!parents.has(other)) { parents.set(other, []); next.push(other); }
            parents.get(other).push(index);
          }
        });
        var centre = new Map();
        next.forEach(function (node) {
          var p = parents.get(node);
          centre.set(node, p.reduce(function (a, b) { return a + b; }, 0) / p.length);
        });
        next.sort(function (a, b) { return centre.get(a) - centre.get(b) || byName(a, b); });
        var shown = next.slice(0, LAYER_LIMIT);
        shown.forEach(function (node) { layerOf.set(node, sign * level); });
        layers[sign * level] = shown;
        if (next.length > shown.length) more[sign * level] = next.length - shown.length;
        frontier = shown;
      }
    });
    return { layers: layers, more: more, layerOf: layerOf };
  }

  function drawing(center) {
    var NODE_W = 180, NODE_H = 24, GAP_X = 70, GAP_Y = 10, PAD = 24;
    var plan = layout(center);
    var keys = Object.keys(plan.layers).map(Number).sort(function (a, b) { return a - b; });
    var minLayer = keys[0];
    var tallest = 0;
    keys.forEach(function (k) { tallest = Math.max(tallest, plan.layers[k].length + (plan.more[k] ? 1 : 0)); });
    var width = PAD * 2 + keys.length * NODE_W + (keys.length - 1) * GAP_X;
    var height = PAD * 2 + tallest * (NODE_H + GAP_Y) - GAP_Y;
    var place = new Map();
    keys.forEach(function (k) {
      var column = plan.layers[k];
      var slots = column.length + (plan.more[k] ? 1 : 0);
      var top = PAD + (height - 2 * PAD - (slots * (NODE_H + GAP_Y) - GAP_Y)) / 2;
      var x = PAD + (k - minLayer) * (NODE_W + GAP_X);
      column.forEach(function (node, i) { place.set(node, { x: x, y: top + i * (NODE_H + GAP_Y) }); });
      if (plan.more[k]) place.set('more' + k, { x: x, y: top + column.length * (NODE_H + GAP_Y) });
    });

    var root = svg('svg', { width: width, height: height, viewBox: '0 0 ' + width + ' ' + height,
                            role: 'img', 'aria-label': 'Neighbourhood of ' + objects[center][2] });
    var defs = svg('defs', {});
    CONTEXTS.forEach(function (name) {
      var marker = svg('marker', { id: 'arrow-' + name, viewBox: '0 0 10 10', refX: 10, refY: 5,
                                   markerWidth: 7, markerHeight: 7, orient: 'auto-start-reverse' });
      marker.appendChild(svg('path', { d: 'M0,0 L10,5 L0,10 z', 'class': name }));
      defs.appendChild(marker);
    });
    root.appendChild(defs);

    // An edge runs from the user (right) to what it uses (left), between adjacent layers only.
    var edgesGroup = svg('g', { 'class': 'edges' });
    keys.forEach(function (k) {
      if (k === 0) return;
      plan.layers[k].forEach(function (node) {
        var rowsOf = k < 0 ? inRows : outRows, near = k < 0 ? edgeFrom : edgeTo;
        for (var i = rowsOf.start[node]; i < rowsOf.start[node + 1]; i++) {
          var e = rowsOf.ids[i];
          var other = near[e];
          var step = k < 0 ? k + 1 : k - 1;
          if (edgeWeight(e) === 0 || plan.layerOf.get(other) !== step || !place.has(other)) continue;
          var user = k < 0 ? place.get(other) : place.get(node);
          var used = k < 0 ? place.get(node) : place.get(other);
          var x1 = user.x, y1 = user.y + NODE_H / 2, x2 = used.x + NODE_W, y2 = used.y + NODE_H / 2;
          var context = CONTEXTS[strongest(e)];
          var path = svg('path', { 'class': 'edge ' + context, 'marker-end': 'url(#arrow-' + context + ')',
            d: 'M' + x1 + ',' + y1 + ' C' + (x1 - GAP_X / 2) + ',' + y1 + ' ' + (x2 + GAP_X / 2) + ',' + y2 +
               ' ' + x2 + ',' + y2 });
          path.dataset.from = objects[edgeFrom[e]][3];
          path.dataset.to = objects[edgeTo[e]][3];
          edgesGroup.appendChild(path);
        }
      });
    });
    root.appendChild(edgesGroup);

    var nodes = svg('g', { 'class': 'nodes' });
    place.forEach(function (at, node) {
      var summary = typeof node === 'string';
      var group = svg('g', { 'class': 'node' + (node === center ? ' center' : '') + (summary ? ' more' : ''),
                             transform: 'translate(' + at.x + ',' + at.y + ')' });
      group.appendChild(svg('rect', { width: NODE_W, height: NODE_H, rx: 4 }));
      var label = svg('text', { x: 8, y: NODE_H / 2 + 4 });
      if (summary) {
        label.textContent = '+' + plan.more[Number(node.slice(4))] + ' more';
      } else {
        var name = objects[node][2];
        label.textContent = name.length > 24 ? name.slice(0, 23) + '\u2026' : name;
        var title = svg('title', {});
        title.textContent = objects[node][3];
        group.appendChild(title);
        group.setAttribute('tabindex', '0');
        group.setAttribute('role', 'button');
        group.setAttribute('aria-label', objects[node][3]);
        group.dataset.key = objects[node][3];
        group.addEventListener('click', function () { select(node); });
        group.addEventListener('keydown', function (event) {
          if (event.key === 'Enter' || event.key === ' ') { event.preventDefault(); select(node); }
        });
      }
      group.appendChild(label);
      nodes.appendChild(group);
    });
    root.appendChild(nodes);
    var box = el('div', 'drawing');
    box.appendChild(root);
    // Once laid out, the selected object is brought into view, however tall or wide the drawing.
    var middle = place.get(center);
    requestAnimationFrame(function () {
      box.scrollLeft = middle.x + NODE_W / 2 - box.clientWidth / 2;
      box.scrollTop = middle.y + NODE_H / 2 - box.clientHeight / 2;
    });
    return box;
  }

  // ---- Cycles and unused objects ----
  function drawCycles() {
    var pane = $('cycles-view');
    clear(pane);
    pane.appendChild(el('h2', '', 'Cycles'));
    pane.appendChild(el('p', 'note', 'Groups of objects that depend on each other, largest first, with the ' +
        'edges inside each group.'));
    if (data.cycles.length === 0) pane.appendChild(el('p', 'hint', 'No cycles.'));
    data.cycles.forEach(function (cycle, number) {
      var box = el('div', 'cycle');
      box.appendChild(el('h3', '', 'Cycle ' + (number + 1) + ': ' + plural(cycle[0].length, 'object', 'objects')));
      var members = el('ul', 'members');
      cycle[0].forEach(function (object) {
        var item = el('li');
        item.appendChild(objectLink(object));
        item.appendChild(el('span', 'meta', ' ' + objects[object][3]));
        members.appendChild(item);
      });
      box.appendChild(members);
      var inside = el('ul', 'cycle-edges');
      for (var i = 0; i + 1 < cycle[1].length; i += 2) {
        inside.appendChild(el('li', 'mono', objects[cycle[1][i]][3] + ' \u2192 ' + objects[cycle[1][i + 1]][3]));
      }
      box.appendChild(inside);
      pane.appendChild(box);
    });
  }
  function drawUnused() {
    var pane = $('unused-view');
    clear(pane);
    pane.appendChild(el('h2', '', 'Unused objects'));
    pane.appendChild(el('p', 'note', 'Objects that no other script in the tree refers to. Callers outside the ' +
        'tree (applications, jobs, other repositories) are not seen.'));
    var byTier = data.tiers.map(function () { return []; });
    for (var i = 0; i + 1 < data.unused.length; i += 2) byTier[data.unused[i + 1]].push(data.unused[i]);
    if (data.unused.length === 0) pane.appendChild(el('p', 'hint', 'No unused objects.'));
    byTier.forEach(function (members, tier) {
      if (members.length === 0) return;
      var box = el('div', 'tier');
      box.dataset.tier = data.tiers[tier];
      box.appendChild(el('h3', '', data.tiers[tier] + ' (' + members.length + ')'));
      var list = el('ul');
      var fill = function (limit) {
        clear(list);
        members.slice(0, limit).forEach(function (object) {
          var item = el('li');
          item.appendChild(objectLink(object));
          item.appendChild(el('span', 'meta', ' ' + objects[object][3]));
          list.appendChild(item);
        });
      };
      fill(TIER_SHOWN);
      box.appendChild(list);
      if (members.length > TIER_SHOWN) {
        var more = el('button', '', 'Show all ' + members.length);
        more.type = 'button';
        more.addEventListener('click', function () { fill(members.length); more.remove(); });
        box.appendChild(more);
      }
      pane.appendChild(box);
    });
  }
  function setView(name) {
    view = name;
    $('detail').hidden = name !== 'objects';
    $('cycles-view').hidden = name !== 'cycles';
    $('unused-view').hidden = name !== 'unused';
    document.querySelectorAll('#views button').forEach(function (button) {
      button.setAttribute('aria-pressed', button.dataset.view === name ? 'true' : 'false');
    });
  }

  // ---- Start ----
  function fillSelect(select, names) {
    names.forEach(function (name, index) {
      var option = el('option', '', name);
      option.value = String(index);
      select.appendChild(option);
    });
  }
  function contextBoxes() {
    var box = $('contexts');
    CONTEXTS.forEach(function (name, c) {
      var label = el('label');
      var input = el('input');
      input.type = 'checkbox';
      input.checked = chosen[c];
      input.dataset.context = name;
      input.addEventListener('change', function () {
        chosen[c] = input.checked;
        countReferences();
        drawList();
        if (selected >= 0) drawDetail();
      });
      label.appendChild(input);
      label.appendChild(document.createTextNode(' ' + name));
      box.appendChild(label);
    });
  }
  function limitsNote() {
    var limits = data.limits;
    var text = 'Evidence: up to ' + plural(limits.referencesPerEdge, 'reference', 'references') +
        ' per dependency, each line cut to ' + limits.lineChars + ' characters around the mention' +
        (limits.budgetReached ? '; the page\u2019s evidence budget was reached, so some dependencies show ' +
            'their counts only' : '') + '. Impact and counts use the contexts chosen above.';
    $('limits').textContent = text;
  }

  function start() {
    $('title').textContent = data.title;
    document.title = data.title ? 'sqlxdeps: ' + data.title : 'sqlxdeps';
    fillSelect($('database'), data.databases);
    fillSelect($('type'), data.types);
    contextBoxes();
    limitsNote();
    $('cycle-count').textContent = '(' + data.cycles.length + ')';
    $('unused-count').textContent = '(' + data.unused.length / 2 + ')';
    countReferences();

    var pending = false;
    var searchSoon = function () {
      if (pending) return;
      pending = true;
      requestAnimationFrame(function () { pending = false; search(); });
    };
    $('search').addEventListener('input', searchSoon);
    $('search').addEventListener('keydown', function (event) {
      if (event.key === 'ArrowDown') { event.preventDefault(); $('list').focus(); moveActive(0); }
      else if (event.key === 'Enter' && results.length > 0) { event.preventDefault(); select(results[0]); }
    });
    $('database').addEventListener('change', search);
    $('type').addEventListener('change', search);
    $('list').addEventListener('scroll', function () { requestAnimationFrame(drawList); });
    $('list').addEventListener('keydown', listKeys);
    window.addEventListener('resize', function () { requestAnimationFrame(drawList); });
    document.querySelectorAll('#views button').forEach(function (button) {
      button.addEventListener('click', function () { setView(button.dataset.view); });
    });
    window.addEventListener('hashchange', fromHash);
    drawCycles();
    drawUnused();
    search();
    fromHash();
    performance.mark('sqlxdeps-ready');
    document.documentElement.dataset.ready = 'true';
  }
  start();
})();
