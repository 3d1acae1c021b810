// The Ferrowind signal core in WebAssembly, wrapped for the page, its audio
// worklet, its render worker and the tests under node. The module's C
// interface is in web/module/ferrowind_web.h; this file only moves samples
// in and out of the instance's buffers and calls it.

// The largest block the module takes: the renderer's block size.
export const MOST_FRAMES = 8192;
// The renderer's noise words are a fresh Linux process's: rand() after srand(1).
export const RENDERER_SEED = 1;

function importsFor(holder) {
  return {
    env: {
      // The memory grew: views on the old buffer are now empty.
      emscripten_notify_memory_growth: () => holder.refresh(),
    },
    wasi_snapshot_preview1: {
      proc_exit: (code) => { throw new Error(`the Ferrowind module stopped (${code})`); },
    },
  };
}

// The exports and typed views of one instance of the module.
class Library {
  constructor() { this.exports = null; }

  attach(instance) {
    this.exports = instance.exports;
    this.refresh();
    this.exports._initialize();
    return this;
  }

  refresh() {
    const buffer = this.exports.memory.buffer;
    this.bytes = new Uint8Array(buffer);
    this.floats = new Float32Array(buffer);
    this.doubles = new Float64Array(buffer);
  }

  view() {
    if (this.bytes.byteLength === 0) this.refresh();
    return this;
  }

  text(pointer) {
    const bytes = this.view().bytes;
    let end = pointer;
    while (bytes[end] !== 0) end += 1;
    return new TextDecoder().decode(bytes.subarray(pointer, end));
  }

  // [{ name, description }] of the parameters an instance holds, in index order.
  parameters() {
    const list = [];
    for (let i = 0; i < this.exports.ferrowind_parameter_count(); i += 1)
      list.push({ name: this.text(this.exports.ferrowind_parameter_name(i)),
                  description: this.text(this.exports.ferrowind_parameter_description(i)) });
    return list;
  }

  bandCentre(parameter, sampleRate) { return this.exports.ferrowind_band_centre(parameter, sampleRate); }
}

// Compiles nothing: 'module' is a compiled WebAssembly.Module (it crosses to
// a worker or a worklet by postMessage). Synchronous, for a worklet or a worker.
export function instantiateSync(module) {
  const library = new Library();
  return library.attach(new WebAssembly.Instance(module, importsFor(library)));
}

// The same without blocking the page's thread.
export async function instantiate(module) {
  const library = new Library();
  return library.attach(await WebAssembly.instantiate(module, importsFor(library)));
}

// One stereo Ferrowind, as a plug-in holds it.
export class Ferrowind {
  constructor(library, sampleRate, seed = RENDERER_SEED) {
    this.library = library;
    this.api = library.exports;
    this.handle = this.api.ferrowind_create(sampleRate, seed);
    if (this.handle === 0) throw new Error('out of memory for a Ferrowind instance');
    this.sampleRate = sampleRate;
  }

  destroy() { this.api.ferrowind_destroy(this.handle); this.handle = 0; }
  setSampleRate(rate) { this.sampleRate = rate; this.api.ferrowind_set_sample_rate(this.handle, rate); }
  setParameter(index, value) { this.api.ferrowind_set_parameter(this.handle, index, value); }
  parameter(index) { return this.api.ferrowind_get_parameter(this.handle, index); }
  reset(seed = RENDERER_SEED) { this.api.ferrowind_reset(this.handle, seed); }
  noiseWord(channel) { return this.api.ferrowind_noise_word(this.handle, channel) >>> 0; }
  stageCount() { return this.api.ferrowind_stage_count(this.handle); }

  // The instance's buffers as typed arrays of MOST_FRAMES samples, made
  // again only when the memory has grown.
  buffers() {
    const buffer = this.library.view().bytes.buffer;
    if (this.cached && this.cached.buffer === buffer) return this.cached;
    const api = this.api;
    const floats = (at) => new Float32Array(buffer, at, MOST_FRAMES);
    const doubles = (at) => new Float64Array(buffer, at, MOST_FRAMES);
    this.cached = {
      buffer,
      float: [0, 1].map((c) => [floats(api.ferrowind_float_input(this.handle, c)),
                                floats(api.ferrowind_float_output(this.handle, c))]),
      double: [0, 1].map((c) => [doubles(api.ferrowind_double_input(this.handle, c)),
                                 doubles(api.ferrowind_double_output(this.handle, c))]),
    };
    return this.cached;
  }

  // Processes inputs[0..1][0..frames-1] into outputs[0..1] (Float32Arrays
  // or Float64Arrays, all of one kind), at most MOST_FRAMES frames. Makes no
  // object: the audio worklet calls it for every quantum.
  process(inputs, outputs, frames) {
    const double = inputs[0] instanceof Float64Array;
    let channels = double ? this.buffers().double : this.buffers().float;
    for (let c = 0; c < 2; c += 1) {
      const from = inputs[c], to = channels[c][0];
      for (let i = 0; i < frames; i += 1) to[i] = from[i];
    }
    const done = double ? this.api.ferrowind_process_double(this.handle, frames)
      : this.api.ferrowind_process_float(this.handle, frames);
    if (done !== frames) throw new Error(`the module took ${done} of ${frames} frames`);
    channels = double ? this.buffers().double : this.buffers().float;
    for (let c = 0; c < 2; c += 1) {
      const from = channels[c][1], to = outputs[c];
      for (let i = 0; i < frames; i += 1) to[i] = from[i];
    }
  }

  // The small-signal level in dB of the current setting at each frequency.
  responseDecibels(frequencies) {
    const api = this.api;
    const levels = new Float64Array(frequencies.length);
    for (let start = 0; start < frequencies.length; start += MOST_FRAMES) {
      const count = Math.min(MOST_FRAMES, frequencies.length - start);
      const at = api.ferrowind_response_buffer(this.handle) / 8;
      this.library.view().doubles.set(frequencies.subarray(start, start + count), at);
      api.ferrowind_response(this.handle, count);
      levels.set(this.library.view().doubles.subarray(at, at + count), start);
    }
    return levels;
  }
}

// The renderer's built-in test signal (four seconds of stereo at 44100 Hz),
// computed by the module with the renderer's own code, as a pair of
// Float32Arrays.
export function demoSignal(library) {
  const api = library.exports;
  const frames = api.ferrowind_demo_frames();
  const channels = [new Float32Array(frames), new Float32Array(frames)];
  const demo = api.ferrowind_demo_create();
  if (demo === 0) throw new Error('out of memory for the demo signal');
  try {
    for (let done = 0; done < frames;) {
      const count = api.ferrowind_demo_read(demo, MOST_FRAMES);
      if (count === 0) break;
      const at = api.ferrowind_demo_samples(demo) / 8;
      const samples = library.view().doubles;
      for (let i = 0; i < count; i += 1) {
        channels[0][done + i] = samples[at + 2 * i];
        channels[1][done + i] = samples[at + 2 * i + 1];
      }
      done += count;
    }
  } finally {
    api.ferrowind_demo_destroy(demo);
  }
  return { sampleRate: api.ferrowind_demo_rate(), channels };
}
