// The page: tables for the case, each value checked by the library as it is typed, the
// results computed by the library (WebAssembly) shortly after each edit, and the case kept
// in the link (#case=...).
'use strict';

(function () {
  let engine = null;          // the WebAssembly module: analyse(text), check(text)
  let lastResult = null;      // {json, csv, case} of the last run that gave results
  let runTimer = null;
  let runs = 0;
  let chosenPoint = null;     // the pictures' point, once one is chosen

  // The case as typed: every value kept as its text.
  const model = { layers: [], loads: [], points: [] };

  const DEFAULT_CASE = {
    layers: [{ E: 4000, nu: 0.35, thickness: 150 }, { E: 250, nu: 0.35, thickness: 300 }, { E: 60, nu: 0.45 }],
    loads: [{ x: 0, y: 0, force: 50000, pressure: 0.7 }, { x: 310, y: 0, force: 50000, pressure: 0.7 }],
    points: [{ x: 0, y: 0, z: 150 }, { x: 155, y: 0, z: 150 }, { x: 0, y: 0, z: 450 }],
  };
  // Values that pass every check: what a row holds while one of its fields is checked alone.
  const VALID = {
    layer: { E: '100', nu: '0.3', thickness: '100' },
    load: { x: '0', y: '0', force: '10000', radius: '100', pressure: '0.5' },
    point: { x: '0', y: '0', z: '0' },
  };

  const $ = (id) => document.getElementById(id);

  // ---- the case as JSON text ----

  const JSON_NUMBER = /^-?(0|[1-9]\d*)(\.\d+)?([eE][+-]?\d+)?$/;
  const LOOSE_NUMBER = /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/;

  // A typed value as JSON: a number as written (so the library names it as typed), the
  // forms people type that JSON lacks (".5", "5.", "+5", "007") made JSON, anything else a
  // string, which the library refuses with its own message.
  function valueJson(text) {
    const t = String(text).trim();
    if (JSON_NUMBER.test(t)) return t;
    if (LOOSE_NUMBER.test(t)) {
      let s = t.replace(/^\+/, '');
      const sign = s.startsWith('-') ? '-' : '';
      s = s.replace(/^-/, '');
      s = s.replace(/^\./, '0.').replace(/\.(?=$|[eE])/, '').replace(/^0+(?=\d)/, '');
      return sign + s;
    }
    return JSON.stringify(t);
  }

  function layerJson(l, bottom) {
    let s = `{"E": ${valueJson(l.E)}, "nu": ${valueJson(l.nu)}`;
    if (!bottom) {
      s += `, "thickness": ${valueJson(l.thickness)}`;
      if (l.interface === 'frictionless') s += ', "interface": "frictionless"';
    }
    return s + '}';
  }
  function loadJson(l) {
    return `{"x": ${valueJson(l.x)}, "y": ${valueJson(l.y)}, "${l.by}": ${valueJson(l.amount)}, ` +
      `"pressure": ${valueJson(l.pressure)}}`;
  }
  function pointJson(p) {
    return `{"x": ${valueJson(p.x)}, "y": ${valueJson(p.y)}, "z": ${valueJson(p.z)}}`;
  }
  function caseText(m) {
    const list = (rows, f) => '[' + rows.map(f).join(',\n            ') + ']';
    return `{"layers": ${list(m.layers, (l, i) => layerJson(l, i === m.layers.length - 1))},\n` +
      ` "loads":  ${list(m.loads, loadJson)},\n` +
      ` "points": ${list(m.points, pointJson)}}\n`;
  }

  // The model from a parsed case; null when it holds what the tables cannot show.
  function modelFromCase(c) {
    const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
    const text = (v) => (v === undefined ? '' : typeof v === 'string' ? v : JSON.stringify(v));
    const only = (o, keys) => Object.keys(o).every((k) => keys.includes(k));
    if (!isObject(c) || !only(c, ['layers', 'loads', 'points'])) return null;
    if (![c.layers, c.loads, c.points].every((a) => Array.isArray(a) && a.length > 0 && a.every(isObject))) return null;
    const m = { layers: [], loads: [], points: [] };
    for (const l of c.layers) {
      if (!only(l, ['E', 'nu', 'thickness', 'interface'])) return null;
      if (l.interface !== undefined && l.interface !== 'bonded' && l.interface !== 'frictionless') return null;
      m.layers.push({ E: text(l.E), nu: text(l.nu), thickness: text(l.thickness), interface: l.interface || 'bonded' });
    }
    for (const l of c.loads) {
      if (!only(l, ['x', 'y', 'force', 'radius', 'pressure']) || ('force' in l) === ('radius' in l)) return null;
      const by = 'force' in l ? 'force' : 'radius';
      m.loads.push({ x: text(l.x), y: text(l.y), by, amount: text(l[by]), pressure: text(l.pressure) });
    }
    for (const p of c.points) {
      if (!only(p, ['x', 'y', 'z'])) return null;
      m.points.push({ x: text(p.x), y: text(p.y), z: text(p.z) });
    }
    return m;
  }

  // ---- the tables ----

  function cellInput(section, i, key, value) {
    const td = document.createElement('td');
    const input = document.createElement('input');
    input.type = 'text';
    input.inputMode = 'decimal';
    input.spellcheck = false;
    input.value = value;
    input.name = `${section}[${i}].${key}`;
    input.addEventListener('input', () => {
      model[section][i][key] = input.value;
      if (section === 'points') renderPointChoice();
      checkOne(section, i, key);
      scheduleRun();
    });
    const message = document.createElement('div');
    message.className = 'message';
    td.append(input, message);
    return td;
  }

  function plainCell(text) {
    const td = document.createElement('td');
    td.textContent = text;
    return td;
  }

  function removeCell(section, i) {
    const td = document.createElement('td');
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'remove';
    button.title = 'Remove this row';
    button.textContent = '×';
    button.disabled = model[section].length === 1;
    button.addEventListener('click', () => {
      model[section].splice(i, 1);
      renderTables();
      runNow();
    });
    const message = document.createElement('div');
    message.className = 'message row-message';
    td.append(button, message);
    return td;
  }

  function renderTables() {
    const layers = $('layers').tBodies[0];
    layers.replaceChildren();
    model.layers.forEach((l, i) => {
      const tr = document.createElement('tr');
      const bottom = i === model.layers.length - 1;
      tr.append(plainCell(String(i + 1)), cellInput('layers', i, 'E', l.E), cellInput('layers', i, 'nu', l.nu));
      if (bottom) {
        tr.append(plainCell('no end'), plainCell('—'));
      } else {
        tr.append(cellInput('layers', i, 'thickness', l.thickness));
        const td = document.createElement('td');
        const select = document.createElement('select');
        select.name = `layers[${i}].interface`;
        for (const v of ['bonded', 'frictionless']) select.add(new Option(v, v, false, l.interface === v));
        select.addEventListener('change', () => { l.interface = select.value; scheduleRun(); });
        td.append(select);
        tr.append(td);
      }
      tr.append(removeCell('layers', i));
      layers.append(tr);
    });

    const loads = $('loads').tBodies[0];
    loads.replaceChildren();
    model.loads.forEach((l, i) => {
      const tr = document.createElement('tr');
      const td = document.createElement('td');
      const select = document.createElement('select');
      select.name = `loads[${i}].by`;
      for (const v of ['force', 'radius']) select.add(new Option(v, v, false, l.by === v));
      select.addEventListener('change', () => {
        l.by = select.value;
        checkOne('loads', i, 'amount');
        scheduleRun();
      });
      td.append(select);
      const amount = cellInput('loads', i, 'amount', l.amount);
      tr.append(plainCell(String(i + 1)), cellInput('loads', i, 'x', l.x), cellInput('loads', i, 'y', l.y), td,
        amount, cellInput('loads', i, 'pressure', l.pressure), removeCell('loads', i));
      loads.append(tr);
    });

    const points = $('points').tBodies[0];
    points.replaceChildren();
    model.points.forEach((p, i) => {
      const tr = document.createElement('tr');
      tr.append(plainCell(String(i + 1)), cellInput('points', i, 'x', p.x), cellInput('points', i, 'y', p.y),
        cellInput('points', i, 'z', p.z), removeCell('points', i));
      points.append(tr);
    });
    renderPointChoice();
  }

  // The pictures' point: the one chosen, or else the first below the surface.
  function renderPointChoice() {
    const select = $('chart-point');
    let chosen = chosenPoint !== null && chosenPoint < model.points.length ? chosenPoint
      : model.points.findIndex((p) => Number(valueJson(p.z)) > 0);
    if (chosen < 0) chosen = 0;
    select.replaceChildren();
    model.points.forEach((p, i) =>
      select.add(new Option(`${i + 1}: x ${p.x}, y ${p.y}, z ${p.z}`, String(i), false, i === chosen)));
  }

  // ---- checks ----

  // One field alone: its row and every other row hold values that pass, so what the library
  // refuses is this value.
  function checkOne(section, i, key) {
    const probe = {
      layers: model.layers.map(() => ({ ...VALID.layer, interface: 'bonded' })),
      loads: model.loads.map((l) => ({ x: '0', y: '0', by: l.by, amount: VALID.load[l.by], pressure: '0.5' })),
      points: model.points.map(() => ({ ...VALID.point })),
    };
    probe[section][i][key] = model[section][i][key];
    const r = engine.check(caseText(probe));
    const input = fieldInput(section, i, key);
    const message = r.ok ? '' : r.error.message;
    if (input) {
      input.classList.toggle('bad', !r.ok);
      input.nextSibling.textContent = message;
    }
    return r.ok;
  }

  function fieldInput(section, i, key) {
    const row = $(section).tBodies[0].rows[i];
    if (!row) return null;
    return row.querySelector(`input[name="${section}[${i}].${key}"]`);
  }

  function fieldKeys(section, i) {
    if (section === 'layers') return i === model.layers.length - 1 ? ['E', 'nu'] : ['E', 'nu', 'thickness'];
    if (section === 'loads') return ['x', 'y', 'amount', 'pressure'];
    return ['x', 'y', 'z'];
  }

  function checkAll() {
    let bad = 0;
    for (const section of ['layers', 'loads', 'points'])
      model[section].forEach((_, i) => { for (const k of fieldKeys(section, i)) if (!checkOne(section, i, k)) ++bad; });
    return bad;
  }

  // ---- runs ----

  // Results follow an edit after a short pause in the typing.
  function scheduleRun() {
    clearTimeout(runTimer);
    document.body.dataset.pending = '1';
    runTimer = setTimeout(run, 200);
  }
  function runNow() {
    clearTimeout(runTimer);
    run();
  }

  function setStatus(text, bad) {
    $('status').textContent = text;
    $('status').classList.toggle('bad', !!bad);
  }

  function clearRowMessages() {
    for (const section of ['layers', 'loads', 'points']) {
      for (const tr of $(section).tBodies[0].rows) {
        tr.classList.remove('bad-row');
        tr.querySelector('.row-message').textContent = '';
      }
    }
  }

  function clearResults() {
    lastResult = null;
    $('results-json').textContent = '';
    $('results').tHead.replaceChildren();
    $('results').tBodies[0].replaceChildren();
    $('profile').replaceChildren();
    $('plan').replaceChildren();
    $('download-json').disabled = true;
    $('download-csv').disabled = true;
    $('charts').hidden = true;
  }

  function finish(state) {
    runs += 1;
    document.body.dataset.state = state;
    document.body.dataset.runs = String(runs);
  }

  function run() {
    delete document.body.dataset.pending;
    const text = caseText(model);
    history.replaceState(null, '', '#case=' + encodeURIComponent(text));
    clearRowMessages();
    const bad = checkAll();
    if (bad > 0) {
      clearResults();
      setStatus(bad === 1 ? 'One value is refused (see its message): no results.'
        : `${bad} values are refused (see their messages): no results.`, true);
      finish('refused');
      return;
    }
    const r = engine.analyse(text);
    if (!r.ok) {
      clearResults();
      showCaseError(r.error);
      finish('refused');
      return;
    }
    lastResult = { json: r.json, csv: r.csv, case: r.case };
    $('results-json').textContent = r.json;
    $('download-json').disabled = false;
    $('download-csv').disabled = false;
    const results = JSON.parse(r.json).results;
    renderResults(results);
    const n = results.length;
    setStatus(`${n} result${n === 1 ? '' : 's'} at ${model.points.length} point${model.points.length === 1 ? '' : 's'}.`, false);
    $('charts').hidden = false;
    renderCharts();
    finish('results');
  }

  // A refusal of the whole case: shown by the row it names, and above the results.
  function showCaseError(error) {
    setStatus(error.message, true);
    const m = /^(layers|loads|points)\[(\d+)\]/.exec(error.item || '');
    if (!m) return;
    const row = $(m[1]).tBodies[0].rows[Number(m[2])];
    if (!row) return;
    row.classList.add('bad-row');
    row.querySelector('.row-message').textContent = error.message;
  }

  // ---- results ----

  const COMPONENTS = [
    ['stress.xx', 'σxx', 'MPa'], ['stress.yy', 'σyy', 'MPa'], ['stress.zz', 'σzz', 'MPa'],
    ['stress.xy', 'τxy', 'MPa'], ['stress.xz', 'τxz', 'MPa'], ['stress.yz', 'τyz', 'MPa'],
    ['strain.xx', 'εxx', '–'], ['strain.yy', 'εyy', '–'], ['strain.zz', 'εzz', '–'],
    ['strain.xy', 'εxy', '–'], ['strain.xz', 'εxz', '–'], ['strain.yz', 'εyz', '–'],
    ['displacement.x', 'ux', 'mm'], ['displacement.y', 'uy', 'mm'], ['displacement.z', 'uz', 'mm'],
    ['principal_stress.0', 'σ1', 'MPa'], ['principal_stress.1', 'σ2', 'MPa'], ['principal_stress.2', 'σ3', 'MPa'],
  ];
  const valueOf = (r, key) => key.split('.').reduce((o, k) => o[k], r);

  function format(v) {
    if (v === 0) return '0';
    const a = Math.abs(v);
    if (a >= 1e-3 && a < 1e5) return String(Number(v.toPrecision(5)));
    return v.toExponential(4);
  }

  function renderResults(results) {
    const head = document.createElement('tr');
    const th = (name, unit) => {
      const cell = document.createElement('th');
      cell.textContent = name;
      const u = document.createElement('span');
      u.className = 'unit';
      u.textContent = unit;
      cell.append(u);
      return cell;
    };
    head.append(th('x', 'mm'), th('y', 'mm'), th('z', 'mm'), th('layer', ''));
    for (const [, name, unit] of COMPONENTS) head.append(th(name, unit));
    $('results').tHead.replaceChildren(head);
    const body = $('results').tBodies[0];
    body.replaceChildren();
    for (const r of results) {
      const tr = document.createElement('tr');
      const td = (t) => { const c = document.createElement('td'); c.textContent = t; tr.append(c); };
      td(format(r.x)); td(format(r.y)); td(format(r.z)); td(String(r.layer));
      for (const [key] of COMPONENTS) td(format(valueOf(r, key)));
      body.append(tr);
    }
  }

  // ---- pictures (drawn by pictures.js) ----

  // Numbers of the model (all checked by now).
  function numbers() {
    const n = (t) => Number(valueJson(t));
    return {
      layers: model.layers.map((l) => ({ thickness: n(l.thickness) })),
      loads: model.loads.map((l) => ({ x: n(l.x), y: n(l.y),
        radius: l.by === 'radius' ? n(l.amount) : Math.sqrt(n(l.amount) / (Math.PI * n(l.pressure))) })),
      points: model.points.map((p) => ({ x: n(p.x), y: n(p.y), z: n(p.z) })),
    };
  }

  // The results at generated points, for the same layers and loads.
  function evaluateAt(points) {
    const probe = caseText({ ...model, points: points.map((p) => ({ x: String(p.x), y: String(p.y), z: String(p.z) })) });
    const r = engine.analyse(probe);
    if (!r.ok) throw new Error(r.error.message);
    return JSON.parse(r.json).results;
  }

  function renderCharts() {
    const component = COMPONENTS[Number($('component').value) || 0];
    const index = Math.min(Number($('chart-point').value) || 0, model.points.length - 1);
    const num = numbers();
    const point = num.points[index];
    const [key, name, unit] = component;
    const label = `${name}${unit === '–' ? '' : ' (' + unit + ')'}`;
    const what = { num, point, key, label, evaluate: evaluateAt, valueOf, format };
    const pictures = [['profile', terlPictures.profile, 'Depth profile'], ['plan', terlPictures.plan, 'Plan view']];
    for (const [id, draw, title] of pictures) {
      try {
        const { svg, caption } = draw(what);
        $(id).replaceChildren(svg);
        $(id + '-caption').textContent = caption;
      } catch (e) {
        $(id).replaceChildren();
        $(id + '-caption').textContent = `${title} not available: ${e.message}`;
      }
    }
  }

  // ---- files and the link ----

  function download(name, text, type) {
    const url = URL.createObjectURL(new Blob([text], { type }));
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
  }

  // Opens a case (a file or a link); false, with the reason shown, when it cannot be shown.
  function openCase(text, where) {
    let parsed;
    try {
      parsed = JSON.parse(text);
    } catch (e) {
      parsed = undefined;
    }
    const m = parsed === undefined ? null : modelFromCase(parsed);
    if (!m) {
      const r = engine.check(text);
      const why = r.ok ? 'its form is not one the tables can show' : r.error.message;
      setStatus(`${where} was not opened: ${why}`, true);
      return false;
    }
    Object.assign(model, m);
    renderTables();
    runNow();
    return true;
  }

  function openFromLink() {
    const hash = location.hash;
    if (!hash.startsWith('#case=')) return false;
    let text;
    try {
      text = decodeURIComponent(hash.slice(6));
    } catch (e) {
      setStatus('The link\'s case was not opened: it is not properly encoded', true);
      return false;
    }
    return openCase(text, 'The link\'s case');
  }

  function start() {
    COMPONENTS.forEach(([, name, unit], i) =>
      $('component').add(new Option(`${name}${unit === '–' ? '' : ' (' + unit + ')'}`, String(i), false, name === 'σzz')));
    $('component').addEventListener('change', () => { if (lastResult) renderCharts(); });
    $('chart-point').addEventListener('change', () => {
      chosenPoint = Number($('chart-point').value);
      if (lastResult) renderCharts();
    });
    $('add-layer').addEventListener('click', () => {
      // The new layer goes above the bottom one, which keeps no thickness.
      const above = model.layers[model.layers.length - 2];
      model.layers.splice(model.layers.length - 1, 0, { E: '', nu: '', thickness: '', interface: above ? above.interface : 'bonded' });
      renderTables();
      runNow();
    });
    $('add-load').addEventListener('click', () => {
      model.loads.push({ x: '', y: '', by: 'force', amount: '', pressure: '' });
      renderTables();
      runNow();
    });
    $('add-point').addEventListener('click', () => {
      model.points.push({ x: '', y: '', z: '' });
      renderTables();
      runNow();
    });
    $('download-case').addEventListener('click', () => {
      const text = caseText(model);
      const r = engine.check(text);
      download('case.json', r.ok ? r.case : text, 'application/json');
    });
    $('download-json').addEventListener('click', () => { if (lastResult) download('results.json', lastResult.json, 'application/json'); });
    $('download-csv').addEventListener('click', () => { if (lastResult) download('results.csv', lastResult.csv, 'text/csv'); });
    $('open-case').addEventListener('change', (event) => {
      const file = event.target.files[0];
      if (!file) return;
      file.text().then((text) => openCase(text, `"${file.name}"`));
      event.target.value = '';
    });
    window.addEventListener('hashchange', () => {
      if (location.hash !== '#case=' + encodeURIComponent(caseText(model))) openFromLink();
    });
    const linked = location.hash.startsWith('#case=');
    if (!openFromLink()) {
      Object.assign(model, modelFromCase(DEFAULT_CASE));
      renderTables();
      // A link whose case could not be opened keeps its message, and no other case's results
      // stand in for it: the example's are computed at the first edit.
      if (!linked) runNow();
    }
  }

  setStatus('Loading the engine…');
  createTerl().then((m) => {
    engine = m;
    start();
  }, (e) => setStatus('The engine could not be loaded: ' + e, true));
})();
