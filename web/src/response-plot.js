// Draws the small-signal response on a canvas: level in dB over a
// logarithmic frequency axis, with the bands' centres marked.
export const PLOT_LOWEST = 20;

export function plotFrequencies(sampleRate, count) {
  const highest = Math.min(20000, sampleRate / 2);
  const frequencies = new Float64Array(count);
  const ratio = Math.log(highest / PLOT_LOWEST);
  for (let i = 0; i < count; i += 1) frequencies[i] = PLOT_LOWEST * Math.exp(ratio * i / (count - 1));
  return frequencies;
}

function frequencyLabel(f) {
  return f >= 1000 ? `${+(f / 1000).toFixed(f >= 10000 ? 0 : 1)}k` : `${Math.round(f)}`;
}

// levels: dB at 'frequencies'; centres: [{ label, frequency }].
export function drawResponse(canvas, frequencies, levels, centres) {
  const ratio = window.devicePixelRatio || 1;
  const width = canvas.clientWidth, height = canvas.clientHeight;
  if (canvas.width !== Math.round(width * ratio) || canvas.height !== Math.round(height * ratio)) {
    canvas.width = Math.round(width * ratio);
    canvas.height = Math.round(height * ratio);
  }
  const g = canvas.getContext('2d');
  g.setTransform(ratio, 0, 0, ratio, 0, 0);
  const style = getComputedStyle(canvas);
  const colour = (name) => style.getPropertyValue(name).trim();
  g.clearRect(0, 0, width, height);

  const left = 44, right = width - 12, top = 12, bottom = height - 26;
  const lowest = frequencies[0], highest = frequencies[frequencies.length - 1];
  const x = (f) => left + (right - left) * Math.log(f / lowest) / Math.log(highest / lowest);
  // The level axis: at least +-12 dB, in steps of 6, 12 or 24 dB around
  // what is drawn, within +-96 dB.
  const finite = Array.from(levels).filter(Number.isFinite);
  let high = Math.max(12, ...finite.map((v) => Math.ceil(v / 6) * 6));
  let low = Math.min(-12, ...finite.map((v) => Math.floor(v / 6) * 6));
  if (finite.length === 0) { high = 12; low = -12; }
  high = Math.min(high, 96); low = Math.max(low, -96);
  const step = high - low > 96 ? 24 : high - low > 48 ? 12 : 6;
  high = Math.ceil(high / step) * step;
  low = Math.floor(low / step) * step;
  const y = (db) => top + (bottom - top) * (high - db) / (high - low);

  g.font = '11px system-ui, sans-serif';
  g.lineWidth = 1;
  g.textBaseline = 'middle';
  for (let db = low; db <= high; db += step) {
    g.strokeStyle = db === 0 ? colour('--grid-strong') : colour('--grid');
    g.beginPath(); g.moveTo(left, y(db) + 0.5); g.lineTo(right, y(db) + 0.5); g.stroke();
    g.fillStyle = colour('--muted'); g.textAlign = 'right';
    g.fillText(`${db > 0 ? '+' : ''}${db} dB`, left - 6, y(db));
  }
  g.textAlign = 'center'; g.textBaseline = 'top';
  for (const f of [20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000]) {
    if (f < lowest || f > highest) continue;
    g.strokeStyle = colour('--grid');
    g.beginPath(); g.moveTo(x(f) + 0.5, top); g.lineTo(x(f) + 0.5, bottom); g.stroke();
    g.fillStyle = colour('--muted');
    g.fillText(`${frequencyLabel(f)} Hz`.replace('k Hz', ' kHz'), x(f), bottom + 8);
  }

  // The bands' centres: a tick each, with the parameter's letter.
  g.textBaseline = 'bottom';
  for (const { label, frequency } of centres) {
    if (frequency < lowest || frequency > highest * 1.0001) continue;
    const at = Math.min(x(frequency), right);
    g.strokeStyle = colour('--accent-soft');
    g.beginPath(); g.moveTo(at + 0.5, bottom); g.lineTo(at + 0.5, bottom - 8); g.stroke();
    // A halo of the panel's colour keeps the letter legible over the curve.
    g.lineWidth = 3;
    g.strokeStyle = colour('--panel');
    g.strokeText(label, at, bottom - 9);
    g.fillStyle = colour('--accent-soft');
    g.fillText(label, at, bottom - 9);
    g.lineWidth = 1;
  }

  g.save();
  g.beginPath(); g.rect(left, top - 2, right - left, bottom - top + 4); g.clip();
  g.strokeStyle = colour('--accent');
  g.lineWidth = 2;
  g.lineJoin = 'round';
  g.beginPath();
  let drawing = false;
  for (let i = 0; i < frequencies.length; i += 1) {
    const level = Math.max(low - 6, Math.min(high + 6, levels[i]));
    if (!Number.isFinite(levels[i])) { drawing = false; continue; }
    if (drawing) g.lineTo(x(frequencies[i]), y(level));
    else g.moveTo(x(frequencies[i]), y(level));
    drawing = true;
  }
  g.stroke();
  g.restore();
}
