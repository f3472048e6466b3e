// The pictures of a component, drawn as SVG: a depth profile and a plan view. Each takes the
// numbers of the case and a function that evaluates the case at other points.
'use strict';

const terlPictures = (function () {
  const SVG = 'http://www.w3.org/2000/svg';
  function svgElement(name, attributes, text) {
    const e = document.createElementNS(SVG, name);
    for (const [k, v] of Object.entries(attributes)) e.setAttribute(k, v);
    if (text !== undefined) e.textContent = text;
    return e;
  }

  // Nice tick values covering [lo, hi].
  function ticks(lo, hi, count) {
    if (!(hi > lo)) { hi = lo + 1; }
    const raw = (hi - lo) / count;
    const p = Math.pow(10, Math.floor(Math.log10(raw)));
    const step = [1, 2, 5, 10].map((f) => f * p).find((s) => s >= raw);
    const out = [];
    for (let t = Math.ceil(lo / step) * step; t <= hi + step * 1e-9; t += step) out.push(Math.abs(t) < step * 1e-9 ? 0 : t);
    return out;
  }

  // The component's depth profile at the point's x, y: one line per layer, dashed interfaces.
  function profile({ num, point, key, label, evaluate, valueOf, format }) {
    const interfaces = [];
    let depth = 0;
    for (const l of num.layers.slice(0, -1)) { depth += l.thickness; interfaces.push(depth); }
    const bottom = Math.max(1.5 * (interfaces.length ? depth : 300), point.z * 1.1, 1);
    const zs = new Set(interfaces);
    const steps = 48;
    for (let k = 0; k <= steps; ++k) zs.add(bottom * k / steps);
    const points = [...zs].sort((a, b) => a - b).map((z) => ({ x: point.x, y: point.y, z }));
    const results = evaluate(points);

    const W = 380, H = 420, left = 64, right = 16, top = 28, bottomPad = 16;
    const values = results.map((r) => valueOf(r, key));
    let lo = Math.min(0, ...values), hi = Math.max(0, ...values);
    if (hi === lo) { hi += 1; lo -= 1; }
    const pad = (hi - lo) * 0.05;
    lo -= pad; hi += pad;
    const sx = (v) => left + (v - lo) / (hi - lo) * (W - left - right);
    const sy = (z) => top + z / bottom * (H - top - bottomPad);
    const svg = svgElement('svg', { width: W, height: H, viewBox: `0 0 ${W} ${H}`, role: 'img' });
    svg.append(svgElement('rect', { x: left, y: top, width: W - left - right, height: H - top - bottomPad, fill: '#fff', stroke: '#c9ced6' }));
    for (const t of ticks(lo, hi, 5)) {
      svg.append(svgElement('line', { x1: sx(t), x2: sx(t), y1: top, y2: H - bottomPad, stroke: t === 0 ? '#8a939f' : '#eceff3' }));
      svg.append(svgElement('text', { x: sx(t), y: top - 6, 'text-anchor': 'middle' }, format(t)));
    }
    for (const t of ticks(0, bottom, 6)) {
      svg.append(svgElement('text', { x: left - 6, y: sy(t) + 4, 'text-anchor': 'end' }, format(t)));
    }
    for (const z of interfaces) {
      svg.append(svgElement('line', { x1: left, x2: W - right, y1: sy(z), y2: sy(z), stroke: '#9aa3ad', 'stroke-dasharray': '4 3' }));
    }
    svg.append(svgElement('text', { x: 12, y: top + (H - top) / 2, transform: `rotate(-90 12 ${top + (H - top) / 2})`, 'text-anchor': 'middle' }, 'depth z (mm)'));
    // One line per layer: the values jump at an interface.
    const byLayer = new Map();
    for (const r of results) {
      if (!byLayer.has(r.layer)) byLayer.set(r.layer, []);
      byLayer.get(r.layer).push(r);
    }
    for (const rows of byLayer.values()) {
      const d = rows.map((r, k) => `${k ? 'L' : 'M'}${sx(valueOf(r, key)).toFixed(1)} ${sy(r.z).toFixed(1)}`).join(' ');
      svg.append(svgElement('path', { d, fill: 'none', stroke: '#1f5f9e', 'stroke-width': 1.8 }));
    }
    return { svg, caption: `Depth profile of ${label} at x ${format(point.x)}, y ${format(point.y)} mm` };
  }

  // Blue for negative, white for zero, red for positive, scaled to the largest magnitude.
  function colour(v, scale) {
    const t = scale > 0 ? Math.max(-1, Math.min(1, v / scale)) : 0;
    const mix = (a, b, f) => Math.round(a + (b - a) * f);
    const [r, g, b] = t >= 0 ? [mix(255, 178, t), mix(255, 24, t), mix(255, 43, t)]
      : [mix(255, 33, -t), mix(255, 102, -t), mix(255, 172, -t)];
    return `rgb(${r},${g},${b})`;
  }

  // The component over a square around the loads and the point, at the point's depth.
  function plan({ num, point, key, label, evaluate, valueOf, format }) {
    const xs = [point.x, ...num.loads.map((l) => l.x)], ys = [point.y, ...num.loads.map((l) => l.y)];
    const reach = Math.max(...num.loads.map((l) => 2 * l.radius), point.z * 0.75, 100);
    let x0 = Math.min(...xs) - reach, x1 = Math.max(...xs) + reach;
    let y0 = Math.min(...ys) - reach, y1 = Math.max(...ys) + reach;
    // Square cells: the shorter side grows.
    const span = Math.max(x1 - x0, y1 - y0);
    const cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    x0 = cx - span / 2; x1 = cx + span / 2; y0 = cy - span / 2; y1 = cy + span / 2;
    const n = 21;
    const grid = [];
    for (let j = 0; j < n; ++j) for (let i = 0; i < n; ++i)
      grid.push({ x: x0 + (i + 0.5) * span / n, y: y0 + (j + 0.5) * span / n, z: point.z });
    const results = evaluate(grid);
    // On an interface each point has two results: the layer above is shown.
    const seen = new Set();
    const cells = results.filter((r) => { const k = `${r.x},${r.y}`; if (seen.has(k)) return false; seen.add(k); return true; });
    const values = cells.map((r) => valueOf(r, key));
    const scale = Math.max(...values.map(Math.abs));

    const W = 490, H = 390, left = 56, top = 12, size = 340;
    const sx = (x) => left + (x - x0) / span * size;
    const sy = (y) => top + (y1 - y) / span * size;  // y up
    const svg = svgElement('svg', { width: W, height: H, viewBox: `0 0 ${W} ${H}`, role: 'img' });
    const cell = size / n;
    cells.forEach((r, k) => {
      svg.append(svgElement('rect', { x: (sx(r.x) - cell / 2).toFixed(2), y: (sy(r.y) - cell / 2).toFixed(2),
        width: (cell + 0.4).toFixed(2), height: (cell + 0.4).toFixed(2), fill: colour(values[k], scale) }));
    });
    svg.append(svgElement('rect', { x: left, y: top, width: size, height: size, fill: 'none', stroke: '#8a939f' }));
    for (const l of num.loads) {
      svg.append(svgElement('circle', { cx: sx(l.x), cy: sy(l.y), r: l.radius / span * size, fill: 'none', stroke: '#1d2430', 'stroke-width': 1.2 }));
    }
    svg.append(svgElement('circle', { cx: sx(point.x), cy: sy(point.y), r: 3.5, fill: '#1d2430' }));
    for (const t of ticks(x0, x1, 5)) if (t >= x0 && t <= x1)
      svg.append(svgElement('text', { x: sx(t), y: top + size + 14, 'text-anchor': 'middle' }, format(t)));
    for (const t of ticks(y0, y1, 5)) if (t >= y0 && t <= y1)
      svg.append(svgElement('text', { x: left - 6, y: sy(t) + 4, 'text-anchor': 'end' }, format(t)));
    svg.append(svgElement('text', { x: left + size / 2, y: top + size + 30, 'text-anchor': 'middle' }, 'x (mm)'));
    svg.append(svgElement('text', { x: 12, y: top + size / 2, transform: `rotate(-90 12 ${top + size / 2})`, 'text-anchor': 'middle' }, 'y (mm)'));
    // The colour scale.
    const barX = left + size + 14, barW = 12;
    for (let k = 0; k < 40; ++k) {
      svg.append(svgElement('rect', { x: barX, y: top + k * size / 40, width: barW, height: size / 40 + 0.5, fill: colour(scale * (1 - 2 * (k + 0.5) / 40), scale) }));
    }
    svg.append(svgElement('rect', { x: barX, y: top, width: barW, height: size, fill: 'none', stroke: '#8a939f' }));
    svg.append(svgElement('text', { x: barX + barW + 4, y: top + 10 }, format(scale)));
    svg.append(svgElement('text', { x: barX + barW + 4, y: top + size / 2 + 4 }, '0'));
    svg.append(svgElement('text', { x: barX + barW + 4, y: top + size }, format(-scale)));
    const layer = cells.length ? cells[0].layer : '';
    return { svg, caption: `Plan view of ${label} at depth z ${format(point.z)} mm (layer ${layer}); circles: loads, dot: the point` };
  }


  return { profile, plan, svgElement };
})();
