// The page in a real browser (Debian's chromium, headless), its numbers against terlfile's.
// Environment: TERL_WEB_BUILD (build/web: site/ and node_modules/), TERL_TERLFILE (the
// program), TERL_WEB_PICTURE (optional: where to keep the screenshot), CHROMIUM (the browser,
// default /usr/bin/chromium).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const buildDir = path.resolve(process.env.TERL_WEB_BUILD || path.join(root, 'build/web'));
const site = path.join(buildDir, 'site');
const terlfile = path.resolve(process.env.TERL_TERLFILE || path.join(root, 'build/terlfile/terlfile'));
const puppeteer = createRequire(path.join(buildDir, 'package.json'))('puppeteer-core');

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'terl-web-'));
let server, base, browser;

// ---- the reference: terlfile on the same case ----

function terlfileRun(caseText) {
  const dir = fs.mkdtempSync(path.join(scratch, 'run-'));
  const file = path.join(dir, 'case.json');
  fs.writeFileSync(file, caseText);
  const r = spawnSync(terlfile, ['--case', file, '--json', path.join(dir, 'out.json'), '--csv', path.join(dir, 'out.csv')],
    { encoding: 'utf8' });
  if (r.error) throw r.error;
  if (r.status !== 0) return { status: r.status, stderr: r.stderr };
  return { status: 0, json: fs.readFileSync(path.join(dir, 'out.json'), 'utf8'), csv: fs.readFileSync(path.join(dir, 'out.csv'), 'utf8') };
}

// terlfile's message for a refused case, without the program's name and the file's.
function terlfileMessage(caseText) {
  const r = terlfileRun(caseText);
  assert.notEqual(r.status, 0, 'terlfile accepted the case');
  const line = r.stderr.trim().split('\n').pop();
  const m = /^terlfile: (.*), file ".*"$/.exec(line);
  assert.ok(m, `unexpected terlfile message: ${line}`);
  return m[1];
}

const GROUPS = {
  stress: ['xx', 'yy', 'zz', 'xy', 'xz', 'yz'],
  strain: ['xx', 'yy', 'zz', 'xy', 'xz', 'yz'],
  displacement: ['x', 'y', 'z'],
  principal_stress: [0, 1, 2],
};

// Every component within 1e-9 of its scale (the largest magnitude of that component in the
// reference, at least 1e-9 of the largest of its group). Returns the
// largest difference found, relative to its scale, and where it is.
function assertSameResults(pageJson, referenceJson) {
  const page = JSON.parse(pageJson).results;
  const ref = JSON.parse(referenceJson).results;
  assert.equal(page.length, ref.length, 'number of results');
  let worst = { difference: 0, where: 'none' };
  for (let i = 0; i < ref.length; ++i) {
    for (const k of ['x', 'y', 'z', 'layer']) assert.equal(page[i][k], ref[i][k], `result ${i} ${k}`);
  }
  for (const [group, keys] of Object.entries(GROUPS)) {
    const scaleOf = (k) => Math.max(...ref.map((r) => Math.abs(r[group][k])));
    const groupScale = Math.max(...keys.map(scaleOf));
    for (const k of keys) {
      // A component that is zero but for rounding (a shear on a line of symmetry) has no
      // scale of its own: 1e-9 of its group's largest stands in.
      const scale = Math.max(scaleOf(k), 1e-9 * groupScale);
      for (let i = 0; i < ref.length; ++i) {
        const d = Math.abs(page[i][group][k] - ref[i][group][k]);
        assert.ok(d <= 1e-9 * scale, `result ${i} ${group}.${k}: page ${page[i][group][k]}, terlfile ${ref[i][group][k]}`);
        if (d / scale > worst.difference) worst = { difference: d / scale, where: `result ${i} ${group}.${k}` };
      }
    }
  }
  return worst;
}

function assertSameCsv(pageCsv, referenceCsv) {
  const rows = (t) => t.trim().split('\n').map((l) => l.split(','));
  const page = rows(pageCsv), ref = rows(referenceCsv);
  assert.deepEqual(page[0], ref[0], 'CSV header');
  assert.equal(page.length, ref.length, 'CSV rows');
  for (let c = 0; c < ref[0].length; ++c) {
    const scale = Math.max(...ref.slice(1).map((r) => Math.abs(Number(r[c])))) || 1e-300;
    for (let i = 1; i < ref.length; ++i)
      assert.ok(Math.abs(Number(page[i][c]) - Number(ref[i][c])) <= 1e-9 * scale, `CSV row ${i} ${ref[0][c]}`);
  }
}

// ---- the page ----

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm' };

before(async () => {
  assert.ok(fs.existsSync(path.join(site, 'index.html')), `no page in ${site}: run scripts/build_web.sh`);
  assert.ok(fs.existsSync(terlfile), `no terlfile at ${terlfile}`);
  server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(site, name === '/' ? 'index.html' : name);
    if (!file.startsWith(site) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
    res.end(fs.readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  base = `http://127.0.0.1:${server.address().port}/`;
  const args = ['--disable-gpu', '--disable-dev-shm-usage', '--no-first-run'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');  // root: no sandbox to be had
  browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args,
    defaultViewport: { width: 1400, height: 1000 },
  });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  fs.rmSync(scratch, { recursive: true, force: true });
});

async function newPage() {
  const page = await browser.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
  page.problems = problems;
  return page;
}

// Waits until the page has finished the run that follows the last edit.
async function settled(page) {
  await page.waitForFunction(() => document.body.dataset.runs && !document.body.dataset.pending, { timeout: 60000 });
  return page.evaluate(() => ({
    state: document.body.dataset.state,
    json: document.getElementById('results-json').textContent,
    status: document.getElementById('status').textContent,
    rows: document.querySelectorAll('#results tbody tr').length,
  }));
}

async function openLink(page, caseText) {
  await page.goto(base + '#case=' + encodeURIComponent(caseText));
  return settled(page);
}

async function typeInto(page, name, text) {
  const input = await page.$(`input[name="${name}"]`);
  assert.ok(input, `no field ${name}`);
  // Focus and select by script (a click could land elsewhere while messages move the
  // layout), then real keystrokes.
  await input.evaluate((e) => { e.focus(); e.select(); });
  await page.keyboard.press('Backspace');
  await page.keyboard.type(text);
}

const fieldMessage = (page, name) =>
  page.$eval(`input[name="${name}"]`, (input) => input.nextSibling.textContent);

const README_CASE = `{"layers": [{"E": 4000, "nu": 0.35, "thickness": 150},
            {"E": 250, "nu": 0.35, "thickness": 300},
            {"E": 60, "nu": 0.45}],
 "loads": [{"x": 0, "y": 0, "force": 50000, "pressure": 0.7}],
 "points": [{"x": 0, "y": 0, "z": 150}, {"x": 0, "y": 0, "z": 450}]}
`;
// Two wheels of a dual: on the surface under one wheel and at a wheel's edge, between them on
// an interface, off the line of the wheels, and deep in the subgrade.
const DUAL_CASE = `{"layers": [{"E": 6000, "nu": 0.3, "thickness": 120},
            {"E": 400, "nu": 0.35, "thickness": 250, "interface": "frictionless"},
            {"E": 80, "nu": 0.4}],
 "loads": [{"x": 0, "y": 0, "radius": 110, "pressure": 0.9}, {"x": 330, "y": 0, "force": 34000, "pressure": 0.9}],
 "points": [{"x": 0, "y": 0, "z": 0}, {"x": 110, "y": 0, "z": 0}, {"x": 165, "y": 0, "z": 120},
            {"x": 165, "y": 200, "z": 370}, {"x": 40, "y": -60, "z": 900}]}
`;

test('a link computes at once, with the numbers terlfile gives for the same case', async () => {
  const cases = [['README', README_CASE], ['dual wheel', DUAL_CASE]];
  const shipped = path.join(root, 'examples/cases');
  for (const f of fs.readdirSync(shipped).filter((n) => n.endsWith('.json')).sort())
    cases.push([f, fs.readFileSync(path.join(shipped, f), 'utf8')]);
  assert.ok(cases.length >= 4, 'the shipped cases are missing');
  const page = await newPage();
  for (const [name, text] of cases) {
    const shown = await openLink(page, text);
    assert.equal(shown.state, 'results', `${name}: ${shown.status}`);
    const ref = terlfileRun(text);
    assert.equal(ref.status, 0, `${name}: terlfile refused it: ${ref.stderr}`);
    const worst = assertSameResults(shown.json, ref.json);
    assert.equal(shown.rows, JSON.parse(ref.json).results.length, `${name}: rows of the table`);
    console.log(`# ${name}: ${shown.rows} results, largest difference ${worst.difference.toExponential(2)} of scale ` +
      `(${worst.where}), ` +
      `texts ${shown.json === ref.json ? 'identical' : 'differ in the last digits'}`);
  }
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('values typed into the tables give new results, the same as terlfile on that case', async () => {
  const page = await newPage();
  await page.goto(base);
  const first = await settled(page);
  assert.equal(first.state, 'results', first.status);

  // One wheel instead of two; a stiffer, thicker top layer on a frictionless interface; a
  // softer base; one more point, on that interface.
  await page.click('#loads tbody tr:nth-child(2) button.remove');
  await typeInto(page, 'layers[0].E', '3000');
  await typeInto(page, 'layers[0].thickness', '200');
  await page.select('select[name="layers[0].interface"]', 'frictionless');
  await typeInto(page, 'layers[1].nu', '.4');
  await page.click('#add-point');
  await typeInto(page, 'points[3].x', '50');
  await typeInto(page, 'points[3].y', '20');
  await typeInto(page, 'points[3].z', '200');
  const shown = await settled(page);
  assert.equal(shown.state, 'results', shown.status);
  assert.notEqual(shown.json, first.json);

  const typed = {
    layers: [{ E: 3000, nu: 0.35, thickness: 200, interface: 'frictionless' }, { E: 250, nu: 0.4, thickness: 300 }, { E: 60, nu: 0.45 }],
    loads: [{ x: 0, y: 0, force: 50000, pressure: 0.7 }],
    points: [{ x: 0, y: 0, z: 150 }, { x: 155, y: 0, z: 150 }, { x: 0, y: 0, z: 450 }, { x: 50, y: 20, z: 200 }],
  };
  // The link holds the case as typed.
  const link = await page.evaluate(() => location.hash);
  assert.ok(link.startsWith('#case='));
  assert.deepEqual(JSON.parse(decodeURIComponent(link.slice(6))), typed);
  const ref = terlfileRun(JSON.stringify(typed));
  assert.equal(ref.status, 0, ref.stderr);
  assertSameResults(shown.json, ref.json);
  // The point on the interface is in both layers.
  assert.deepEqual(JSON.parse(shown.json).results.filter((r) => r.z === 200).map((r) => r.layer), [1, 2]);
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('a refused value shows the library\'s message by its field, and no results', async () => {
  const bad = [
    ['layers[0].nu', '0.7', (c) => { c.layers[0].nu = 0.7; }],
    ['layers[1].E', '-250', (c) => { c.layers[1].E = -250; }],
    ['layers[0].thickness', 'abc', (c) => { c.layers[0].thickness = 'abc'; }],
    ['loads[0].pressure', '0', (c) => { c.loads[0].pressure = 0; }],
    ['points[1].z', '-5', (c) => { c.points[1].z = -5; }],
  ];
  const page = await newPage();
  const good = await openLink(page, README_CASE);
  assert.equal(good.state, 'results');
  for (const [name, value, spoil] of bad) {
    const original = await page.$eval(`input[name="${name}"]`, (i) => i.value);
    await typeInto(page, name, value);
    const shown = await settled(page);
    const c = JSON.parse(README_CASE);
    spoil(c);
    const expected = terlfileMessage(JSON.stringify(c));
    assert.equal(await fieldMessage(page, name), expected, name);
    assert.equal(shown.state, 'refused', name);
    assert.equal(shown.json, '', `${name}: results-json must be empty`);
    assert.equal(shown.rows, 0, `${name}: no rows of results`);
    assert.ok(await page.$eval('#download-json', (b) => b.disabled), `${name}: no results to download`);
    // Put right, the results come back and the message goes.
    await typeInto(page, name, original);
    const again = await settled(page);
    assert.equal(again.state, 'results', name);
    assert.equal(await fieldMessage(page, name), '', name);
    assert.equal(again.json, good.json, name);
  }
  // Values each accepted, a case the engine refuses: a point too far from the load for its
  // depth. The message stands above the results and by the point's row.
  await typeInto(page, 'points[1].x', '1e11');
  const far = await settled(page);
  const c = JSON.parse(README_CASE);
  c.points[1].x = 1e11;
  const expected = terlfileMessage(JSON.stringify(c));
  assert.equal(far.state, 'refused');
  assert.equal(far.json, '');
  assert.equal(far.status, expected);
  assert.equal(await page.$eval('#points tbody tr:nth-child(2) .row-message', (e) => e.textContent), expected);
  assert.equal(await fieldMessage(page, 'points[1].x'), '');
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('a link whose case cannot be read says why, and no other case\'s results stand in', async () => {
  const links = [
    ['garbage', 'The link\'s case was not opened: malformed JSON at line 1, column 1'],
    [encodeURIComponent('{"layers": 1}'), 'The link\'s case was not opened: layers = 1 is not a list'],
    ['%E0%A4%A', 'The link\'s case was not opened: it is not properly encoded'],
  ];
  for (const [fragment, why] of links) {
    const page = await newPage();
    await page.goto(base + '#case=' + fragment);
    await page.waitForFunction(() => document.getElementById('status').textContent.includes('not opened'),
                               { timeout: 60000 });
    const status = await page.$eval('#status', (e) => e.textContent);
    assert.ok(status.startsWith(why), `${fragment}: ${status}`);
    // Given time, nothing is computed in its place.
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.equal(await page.$eval('#results-json', (e) => e.textContent), '', fragment);
    assert.equal(await page.$eval('#status', (e) => e.textContent), status, fragment);
    assert.deepEqual(page.problems, []);
    await page.close();
  }
});

test('the case and the results download as files; a case file opens', async () => {
  const page = await newPage();
  const downloads = fs.mkdtempSync(path.join(scratch, 'downloads-'));
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  const shown = await openLink(page, DUAL_CASE);
  assert.equal(shown.state, 'results');
  // The browser may show the file's name before its content is all there: wait until it has
  // some and holds still.
  const fetched = async (button, file) => {
    await page.click(button);
    const where = path.join(downloads, file);
    const size = () => (fs.existsSync(where) ? fs.statSync(where).size : -1);
    let last = -1;
    for (let i = 0; i < 200; ++i) {
      await new Promise((r) => setTimeout(r, 50));
      const now = size();
      if (now > 0 && now === last) break;
      last = now;
    }
    assert.ok(size() > 0, `${file} was not downloaded`);
    return fs.readFileSync(where, 'utf8');
  };
  const caseFile = await fetched('#download-case', 'case.json');
  // The library writes every layer's interface, the default one too.
  const expected = JSON.parse(DUAL_CASE);
  expected.layers.slice(0, -1).forEach((l) => { l.interface = l.interface || 'bonded'; });
  assert.deepEqual(JSON.parse(caseFile), expected);
  assert.equal(await fetched('#download-json', 'results.json'), shown.json);
  const ref = terlfileRun(DUAL_CASE);
  assertSameCsv(await fetched('#download-csv', 'results.csv'), ref.csv);
  // The downloaded case is one terlfile reads, with the same results.
  assertSameResults(shown.json, terlfileRun(caseFile).json);

  // Opening a case file replaces the tables and computes at once.
  const other = path.join(scratch, 'other.json');
  fs.writeFileSync(other, README_CASE);
  const picker = await page.$('#open-case');
  await Promise.all([
    page.waitForFunction((n) => Number(document.body.dataset.runs) > n, { timeout: 60000 },
      await page.evaluate(() => Number(document.body.dataset.runs))),
    picker.uploadFile(other),
  ]);
  const opened = await settled(page);
  assert.equal(opened.state, 'results', opened.status);
  assertSameResults(opened.json, terlfileRun(README_CASE).json);
  assert.equal(await page.$eval('input[name="layers[1].E"]', (i) => i.value), '250');
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('the page shows its tables, results and pictures (screenshot)', async () => {
  const page = await newPage();
  const shown = await openLink(page, fs.readFileSync(path.join(root, 'examples/cases/dual-wheel-frictionless.json'), 'utf8'));
  assert.equal(shown.state, 'results');
  // The pictures were drawn: a profile line per layer, every cell of the plan view.
  assert.ok(await page.$$eval('#profile svg path', (p) => p.length) >= 3);
  assert.ok(await page.$$eval('#plan svg rect', (r) => r.length) >= 21 * 21);
  const png = await page.screenshot({ fullPage: true });
  const picture = process.env.TERL_WEB_PICTURE || path.join(scratch, 'web_page.png');
  fs.mkdirSync(path.dirname(picture), { recursive: true });
  fs.writeFileSync(picture, png);
  // Not blank: decoded by the browser, many colours and much that is not white.
  const look = await page.evaluate(async (data) => {
    const image = new Image();
    image.src = 'data:image/png;base64,' + data;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const pixels = context.getImageData(0, 0, image.width, image.height).data;
    const colours = new Set();
    let notWhite = 0;
    for (let i = 0; i < pixels.length; i += 4) {
      colours.add((pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2]);
      if (pixels[i] < 240 || pixels[i + 1] < 240 || pixels[i + 2] < 240) ++notWhite;
    }
    return { width: image.width, height: image.height, colours: colours.size, notWhite: notWhite / (pixels.length / 4) };
  }, Buffer.from(png).toString('base64'));
  console.log(`# screenshot ${look.width}x${look.height}: ${look.colours} colours, ${(100 * look.notWhite).toFixed(1)}% not white`);
  assert.ok(look.colours > 200, `only ${look.colours} colours`);
  assert.ok(look.notWhite > 0.03, 'the page is nearly white');
  assert.deepEqual(page.problems, []);
  await page.close();
});
