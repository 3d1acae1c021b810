// The page: loads the module once (after that it needs no network), builds
// the controls from the module's parameter list, draws the response, plays
// the chosen signal through the audio worklet and renders it in the worker.
import { Ferrowind, demoSignal, instantiate } from './ferrowind-core.js';
import { PRESETS } from './presets.js';
import { drawResponse, plotFrequencies } from './response-plot.js';
import { asRendererReads, flacStreamInfo, readWav } from './wav.js';

const $ = (id) => document.getElementById(id);
const DEFAULT_VALUE = 0.5;
const LETTERS = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ';

const state = {
  module: null,       // the compiled WebAssembly.Module
  library: null,      // the page's own instance: names, centres, response
  ferrowind: null,    // the page's Ferrowind, which holds the setting for the curve
  names: [],
  descriptions: [],
  values: [],
  source: null,       // { name, sampleRate, channels: Float32Array[], demo }
  worker: null,
  renders: new Map(), // id -> { resolve, reject, name }
  nextRender: 1,
  audio: null,        // { context, node, player }
  dry: false,
};

function frequencyText(f) {
  return f >= 1000 ? `${(f / 1000).toFixed(f >= 10000 ? 1 : 2)} kHz` : `${f.toFixed(0)} Hz`;
}

function valueText(v) { return v.toFixed(3); }

// The rate the curve and the centres are for: the source's.
function currentRate() { return state.source ? state.source.sampleRate : 44100; }

function buildControls() {
  const grid = $('controls');
  grid.replaceChildren();
  state.names.forEach((name, index) => {
    const control = document.createElement('div');
    control.className = 'control';
    control.innerHTML = `<label class="name" for="p${index}"><span></span><span class="value"></span></label>
      <input type="range" min="0" max="1" step="0.001" id="p${index}">
      <div class="centre"></div>`;
    control.querySelector('.name span').textContent = `${LETTERS[index]} · ${name}`;
    control.title = state.descriptions[index];
    const slider = control.querySelector('input');
    slider.value = String(state.values[index]);
    slider.dataset.parameter = name;
    slider.addEventListener('input', () => setValue(index, Number(slider.value)));
    grid.append(control);
  });
  updateControls();
  updateCentres();
}

function updateControls() {
  state.names.forEach((_, index) => {
    const control = $('controls').children[index];
    control.querySelector('.value').textContent = valueText(state.values[index]);
    control.querySelector('input').value = String(state.values[index]);
  });
}

function updateCentres() {
  const rate = currentRate();
  state.centres = state.names.map((_, index) => ({
    label: LETTERS[index],
    frequency: state.library.bandCentre(index, rate),
  }));
  state.centres.forEach(({ frequency }, index) => {
    $('controls').children[index].querySelector('.centre').textContent = frequency >= rate / 2 * 0.9999
      ? `band centre ${frequencyText(frequency)}, the top` : `band centre ${frequencyText(frequency)}`;
  });
}

function setValue(index, value) {
  const v = Math.fround(value);
  state.values[index] = v;
  state.ferrowind.setParameter(index, v);
  if (state.audio) state.audio.node.port.postMessage({ parameter: index, value: v });
  $('controls').children[index].querySelector('.value').textContent = valueText(v);
  scheduleCurve();
}

function setAll(values) {
  values.forEach((v, i) => setValue(i, v));
  updateControls();
}

let curvePending = false;
function scheduleCurve() {
  if (curvePending) return;
  curvePending = true;
  requestAnimationFrame(() => { curvePending = false; drawCurve(); });
}

function drawCurve() {
  const rate = currentRate();
  state.ferrowind.setSampleRate(rate);
  const frequencies = plotFrequencies(rate, 400);
  const levels = state.ferrowind.responseDecibels(frequencies);
  drawResponse($('response'), frequencies, levels, state.centres);
  $('response-note').textContent = `${state.ferrowind.stageCount()} stages at ${rate} Hz`;
}

// Sources.
function useDemo() {
  const demo = demoSignal(state.library);
  setSource({ name: 'demo', demo: true, ...demo },
            'The demo signal: a sweep from 40 Hz to 8 kHz and a 110 Hz tone, 4 s');
}

function setSource(source, description) {
  state.source = source;
  $('source-name').textContent = description;
  updateCentres();
  scheduleCurve();
  // Playing goes on with the new source; otherwise the audio is set up for
  // its rate now, while the network may still be there.
  if (state.audio && state.audio.player) startPlaying().catch(showPlayError);
  else if (state.audio) ensureAudio(source.sampleRate).catch(showPlayError);
}

function showPlayError(error) { $('play-state').textContent = `Cannot play: ${error.message || error}`; }

// FLAC and whatever else the browser decodes, at the file's own rate where
// it says so, so that nothing is resampled; FLAC's integers as the renderer
// reads them.
async function decodeOther(bytes) {
  const flac = flacStreamInfo(bytes);
  const rate = flac ? flac.sampleRate : 44100;
  const decoded = await new OfflineAudioContext(1, 1, rate).decodeAudioData(bytes.buffer.slice(0));
  if (decoded.numberOfChannels > 2)
    throw new Error(`Ferrowind is stereo, and this file has ${decoded.numberOfChannels} channels`);
  const channels = [];
  for (let c = 0; c < decoded.numberOfChannels; c += 1) {
    const data = decoded.getChannelData(c).slice();
    channels.push(flac && decoded.sampleRate === flac.sampleRate ? asRendererReads(data, flac.bits) : data);
  }
  return { sampleRate: decoded.sampleRate, channels };
}

async function openFile(file) {
  $('source-name').textContent = `Reading ${file.name}…`;
  try {
    const bytes = new Uint8Array(await file.arrayBuffer());
    const buffer = readWav(bytes) || await decodeOther(bytes);
    const channels = buffer.channels;
    const seconds = (channels[0].length / buffer.sampleRate).toFixed(1);
    setSource({ name: file.name.replace(/\.[^.]*$/, ''), sampleRate: buffer.sampleRate, channels, demo: false },
              `${file.name}: ${channels.length === 1 ? 'mono' : 'stereo'}, ${buffer.sampleRate} Hz, ${seconds} s`);
  } catch (error) {
    $('source-name').textContent = `Cannot read ${file.name}: ${error.message || error}`;
  }
}

// Playing. The audio context runs at the source's rate where the browser
// offers it, so that what plays is processed at the rate the render uses; a
// source at another rate gets a new context. One set-up at a time.
function ensureAudio(rate) {
  state.audioReady = (state.audioReady || Promise.resolve()).catch(() => {}).then(() => setUpAudio(rate));
  return state.audioReady;
}

async function setUpAudio(rate) {
  if (state.audio && state.audio.rate === rate) return state.audio;
  if (state.audio) {
    stopPlayer();
    state.audio.context.close();
    state.audio = null;
  }
  let context;
  try {
    context = new AudioContext({ sampleRate: rate });
  } catch {
    context = new AudioContext();  // a rate this browser does not run at
  }
  await context.audioWorklet.addModule('worklet.js');
  const node = new AudioWorkletNode(context, 'ferrowind', {
    numberOfInputs: 1, numberOfOutputs: 1, outputChannelCount: [2],
    processorOptions: { module: state.module },
  });
  node.connect(context.destination);
  node.port.onmessage = ({ data }) => showLevels(data);
  state.values.forEach((value, parameter) => node.port.postMessage({ parameter, value }));
  node.port.postMessage({ dry: state.dry });
  state.audio = { context, node, player: null, rate };
  return state.audio;
}

function decibels(power) { return power > 1e-12 ? `${(10 * Math.log10(power)).toFixed(1)} dBFS` : 'silence'; }

// The worklet's report: the mean power of the dry and the processed signal.
function showLevels({ dryPower, wetPower }) {
  if (!state.audio || !state.audio.player) return;
  $('play-state').textContent = `playing in a loop at ${state.audio.context.sampleRate} Hz · ` +
    `dry ${decibels(dryPower)}, processed ${decibels(wetPower)} (RMS)`;
}

async function startPlaying() {
  const audio = await ensureAudio(state.source.sampleRate);
  await audio.context.resume();
  stopPlayer();
  const source = state.source;
  const buffer = new AudioBuffer({ numberOfChannels: source.channels.length, length: source.channels[0].length,
                                   sampleRate: source.sampleRate });
  source.channels.forEach((data, c) => buffer.copyToChannel(data, c));
  const player = new AudioBufferSourceNode(audio.context, { buffer, loop: true });
  player.connect(audio.node);
  player.start();
  audio.player = player;
  $('play').textContent = 'Stop';
  $('play-state').textContent = `playing in a loop at ${audio.context.sampleRate} Hz`;
}

function stopPlayer() {
  if (state.audio && state.audio.player) {
    state.audio.player.stop();
    state.audio.player.disconnect();
    state.audio.player = null;
  }
}

function togglePlay() {
  if (state.audio && state.audio.player) {
    stopPlayer();
    $('play').textContent = 'Play';
    $('play-state').textContent = '';
  } else {
    startPlaying().catch(showPlayError);
  }
}

function setDry(dry) {
  state.dry = dry;
  $('processed').setAttribute('aria-checked', String(!dry));
  $('dry').setAttribute('aria-checked', String(dry));
  if (state.audio) state.audio.node.port.postMessage({ dry });
}

// Rendering.
function startWorker() {
  state.worker = new Worker('render-worker.js', { type: 'module' });
  state.worker.onmessage = ({ data }) => {
    if (data.progress !== undefined) {
      $('render-state').textContent = `Rendering… ${Math.round(100 * data.progress)} %`;
      return;
    }
    if (data.ready) return;
    const job = state.renders.get(data.id);
    if (!job) return;
    state.renders.delete(data.id);
    if (data.error) job.reject(new Error(data.error));
    else job.resolve(data.wav);
  };
  // A worker that fails to load or to run fails every render waiting on it.
  state.worker.onerror = (event) => {
    event.preventDefault();
    const error = new Error(`the render worker failed: ${event.message || 'it could not be loaded'}`);
    for (const job of state.renders.values()) job.reject(error);
    state.renders.clear();
  };
  state.worker.postMessage({ module: state.module });
}

async function render() {
  const source = state.source;
  const id = state.nextRender++;
  const job = new Promise((resolve, reject) => state.renders.set(id, { resolve, reject }));
  const message = { id, values: state.values.slice() };
  if (source.demo) message.demo = true;
  else Object.assign(message, { sampleRate: source.sampleRate, channels: source.channels.map((c) => c.slice()) });
  const transfer = message.channels ? message.channels.map((c) => c.buffer) : [];
  state.worker.postMessage(message, transfer);
  $('render').disabled = true;
  $('render-state').textContent = 'Rendering…';
  try {
    const started = performance.now();
    const wav = await job;
    const seconds = ((performance.now() - started) / 1000).toFixed(2);
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([wav], { type: 'audio/wav' }));
    link.download = `${source.name}-ferrowind.wav`;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    $('render-state').textContent = `Rendered ${link.download} (${(wav.byteLength / 1e6).toFixed(2)} MB) in ${seconds} s.`;
  } catch (error) {
    $('render-state').textContent = `Cannot render: ${error.message || error}`;
  } finally {
    $('render').disabled = false;
  }
}

function showPresets() {
  if (PRESETS.length === 0) return;
  const select = $('preset');
  select.append(new Option('—', ''));
  PRESETS.forEach((preset, i) => select.append(new Option(preset.name, String(i))));
  select.addEventListener('change', () => { if (select.value !== '') setAll(PRESETS[Number(select.value)].values); });
  $('preset-row').hidden = false;
}

// What the page took to load, each file counted once (decoded sizes).
function showSizes() {
  const sizes = new Map();
  for (const e of performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource')))
    if (e.name.startsWith(location.origin)) sizes.set(e.name, Math.max(sizes.get(e.name) || 0, e.decodedBodySize || 0));
  const total = [...sizes.values()].reduce((s, n) => s + n, 0);
  const module = [...sizes].filter(([name]) => name.endsWith('/ferrowind.wasm')).reduce((s, [, n]) => s + n, 0);
  if (total > 0) $('sizes').textContent = `This page: ${(total / 1000).toFixed(0)} kB, of which the module ${(module / 1000).toFixed(0)} kB.`;
}

async function start() {
  const response = await fetch('ferrowind.wasm');
  state.module = await WebAssembly.compile(await response.arrayBuffer());
  state.library = await instantiate(state.module);
  state.ferrowind = new Ferrowind(state.library, 44100);
  const parameters = state.library.parameters();
  state.names = parameters.map((p) => p.name);
  state.descriptions = parameters.map((p) => p.description);
  state.values = state.names.map(() => DEFAULT_VALUE);
  startWorker();
  buildControls();
  useDemo();
  showPresets();
  drawCurve();
  $('file').addEventListener('change', () => { if ($('file').files[0]) openFile($('file').files[0]); });
  $('demo').addEventListener('click', useDemo);
  $('play').addEventListener('click', togglePlay);
  $('processed').addEventListener('click', () => setDry(false));
  $('dry').addEventListener('click', () => setDry(true));
  $('render').addEventListener('click', render);
  $('reset-values').addEventListener('click', () => setAll(state.names.map(() => DEFAULT_VALUE)));
  window.addEventListener('resize', scheduleCurve);
  // The audio graph and its worklet are set up now, so that playing needs no
  // network later; the context stays suspended until Play is pressed.
  await ensureAudio(state.source.sampleRate).catch((error) => {
    $('play').disabled = true;
    $('play-state').textContent = `This browser cannot play through Ferrowind: ${error.message || error}`;
  });
  showSizes();
  // A copy of the page for opening it again with no network (where the
  // browser has service workers: a secure origin, such as localhost).
  document.body.dataset.ready = 'true';
  if ('serviceWorker' in navigator)
    navigator.serviceWorker.register('offline.js').then(() => navigator.serviceWorker.ready)
      .then(() => { document.body.dataset.offline = 'true'; }).catch(() => {});
}

start().catch((error) => {
  document.body.dataset.ready = 'failed';
  $('source-name').textContent = `The page could not start: ${error.message || error}`;
});
