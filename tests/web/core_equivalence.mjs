// The WebAssembly core against the native one, bit for bit, under node:
// replays every case the native program tests/web/reference_cases.cpp
// writes through the module, by the page's own wrapper, and compares every
// output sample, the noise words after each case, glibc's rand() draws that
// seed the words, and the demo signal the module computes. The response and
// the band centres (display only, from the C library's sine, cosine,
// logarithm and exponential) are compared within 1e-9 dB and 1e-9 relative;
// how many are bit for bit equal is reported.
//
//   node core_equivalence.mjs REFERENCE_CASES_PROGRAM WEB_FOLDER
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const [program, webFolder] = process.argv.slice(2);
if (!program || !webFolder) {
  console.error('usage: node core_equivalence.mjs REFERENCE_CASES_PROGRAM WEB_FOLDER');
  process.exit(2);
}

// The page's wrapper is an ES module named .js: node takes it as one from a
// copy named .mjs.
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'ferrowind-web-'));
fs.copyFileSync(path.join(webFolder, 'ferrowind-core.js'), path.join(scratch, 'ferrowind-core.mjs'));
const core = await import(pathToFileURL(path.join(scratch, 'ferrowind-core.mjs')).href);
fs.rmSync(scratch, { recursive: true });

const module = new WebAssembly.Module(fs.readFileSync(path.join(webFolder, 'ferrowind.wasm')));
const library = core.instantiateSync(module);

const data = execFileSync(program, { maxBuffer: 1 << 30 });
let at = 0;
const u32 = () => { const v = data.readUInt32LE(at); at += 4; return v; };
const i32 = () => { const v = data.readInt32LE(at); at += 4; return v; };
const f64 = () => { const v = data.readDoubleLE(at); at += 8; return v; };
const take = (bytes) => { const b = data.subarray(at, at + bytes); at += bytes; return b; };
// Typed arrays on a copy, so that their alignment is the type's.
const floats = (count) => new Float32Array(Uint8Array.from(take(4 * count)).buffer);
const doubles = (count) => new Float64Array(Uint8Array.from(take(8 * count)).buffer);

if (take(12).toString('latin1') !== 'FWWEBCASES1\n') throw new Error(`${program} wrote no cases`);

const failures = [];
const fail = (text) => { if (failures.length < 20) failures.push(text); };
const hex = (bits, width) => `0x${bits.toString(16).padStart(width, '0')}`;

function bitsOf(array, index) {
  if (array instanceof Float32Array) return hex(new Uint32Array(array.buffer, array.byteOffset)[index], 8);
  return hex(new BigUint64Array(array.buffer, array.byteOffset)[index], 16);
}

function sameBits(a, b, index) { return bitsOf(a, index) === bitsOf(b, index); }

// The cases.
const caseCount = u32();
let samplesCompared = 0;
const stageCounts = new Set();
const rates = new Set();
const blockSizes = new Set();
for (let n = 0; n < caseCount; n += 1) {
  const double = u32() === 1;
  const rate = f64();
  const seed = u32();
  const blocks = u32();
  const read = double ? doubles : floats;
  const ferrowind = new core.Ferrowind(library, rate, seed);
  rates.add(rate);
  let frame = 0;
  for (let b = 0; b < blocks; b += 1) {
    const frames = u32();
    const values = floats(10);
    values.forEach((v, i) => ferrowind.setParameter(i, v));
    stageCounts.add(ferrowind.stageCount());
    blockSizes.add(frames);
    const inputs = [read(frames), read(frames)];
    const expected = [read(frames), read(frames)];
    const outputs = double ? [new Float64Array(frames), new Float64Array(frames)]
      : [new Float32Array(frames), new Float32Array(frames)];
    ferrowind.process(inputs, outputs, frames);
    for (let i = 0; i < frames; i += 1)
      for (let c = 0; c < 2; c += 1)
        if (!sameBits(outputs[c], expected[c], i))
          fail(`case ${n} (${double ? '64' : '32'}-bit samples, ${rate} Hz, seed ${seed}), block ${b} of ${frames} ` +
               `frames: sample ${frame + i}, ${c === 0 ? 'left' : 'right'} channel: expected ` +
               `${expected[c][i]} (${bitsOf(expected[c], i)}), the module gave ${outputs[c][i]} ` +
               `(${bitsOf(outputs[c], i)})`);
    samplesCompared += 2 * frames;
    frame += frames;
  }
  for (let c = 0; c < 2; c += 1) {
    const word = u32();
    if (ferrowind.noiseWord(c) !== word)
      fail(`case ${n}: the ${c === 0 ? 'left' : 'right'} noise word after ${frame} frames: expected ${hex(word, 8)}, ` +
           `the module has ${hex(ferrowind.noiseWord(c), 8)}`);
  }
  ferrowind.destroy();
}

// The words a fresh instance draws for a seed, from glibc's own draws (the
// module keeps its own copy of that generator): the first two draws that
// give a word of at least 16386 once multiplied by 2^32 - 1.
const seedCount = u32();
for (let s = 0; s < seedCount; s += 1) {
  const seed = u32();
  const draws = [];
  for (let i = 0; i < 1000; i += 1) draws.push(i32());
  const words = [];
  let next = 0;
  for (let w = 0; w < 2; w += 1) {
    let word;
    do { word = Number((BigInt(draws[next++]) * 4294967295n) % 4294967296n); } while (word < 16386);
    words.push(word);
  }
  const ferrowind = new core.Ferrowind(library, 44100, seed);
  for (let c = 0; c < 2; c += 1)
    if (ferrowind.noiseWord(c) !== words[c])
      fail(`seed ${seed}: glibc's draws give the ${c === 0 ? 'left' : 'right'} word ${hex(words[c], 8)}, ` +
           `the module's ${hex(ferrowind.noiseWord(c), 8)}`);
  ferrowind.reset(seed);
  for (let c = 0; c < 2; c += 1)
    if (ferrowind.noiseWord(c) !== words[c]) fail(`seed ${seed}: after reset the words differ from glibc's`);
  ferrowind.destroy();
}

// The demo signal, every sample.
const demoFrames = u32();
const nativeDemo = doubles(2 * demoFrames);
const demo = core.demoSignal(library);
if (demo.channels[0].length !== demoFrames) fail(`the demo signal: ${demoFrames} frames expected, the module gave ${demo.channels[0].length}`);
if (demo.sampleRate !== 44100) fail(`the demo signal: 44100 Hz expected, the module says ${demo.sampleRate}`);
for (let i = 0; i < demoFrames; i += 1)
  for (let c = 0; c < 2; c += 1) {
    const native = Math.fround(nativeDemo[2 * i + c]);
    if (!Object.is(native, demo.channels[c][i]))
      fail(`the demo signal, frame ${i}, ${c === 0 ? 'left' : 'right'}: expected ${native}, the module gave ${demo.channels[c][i]}`);
  }

// The response and the band centres.
const settingCount = u32();
const frequencyCount = u32();
let responseEqual = 0, responseCompared = 0, centresEqual = 0, centresCompared = 0;
let largestDecibelDifference = 0, largestCentreDifference = 0;
for (let s = 0; s < settingCount; s += 1) {
  const rate = f64();
  const values = floats(10);
  const ferrowind = new core.Ferrowind(library, rate);
  values.forEach((v, i) => ferrowind.setParameter(i, v));
  const frequencies = new Float64Array(frequencyCount);
  const expected = new Float64Array(frequencyCount);
  for (let i = 0; i < frequencyCount; i += 1) { frequencies[i] = f64(); expected[i] = f64(); }
  const levels = ferrowind.responseDecibels(frequencies);
  for (let i = 0; i < frequencyCount; i += 1) {
    responseCompared += 1;
    if (Object.is(levels[i], expected[i])) { responseEqual += 1; continue; }
    const difference = Math.abs(levels[i] - expected[i]);
    largestDecibelDifference = Math.max(largestDecibelDifference, difference);
    if (!(difference <= 1e-9))
      fail(`response at ${rate} Hz, ${frequencies[i]} Hz: expected ${expected[i]} dB, the module gave ${levels[i]} dB`);
  }
  for (let p = 0; p < 10; p += 1) {
    const centre = f64();
    const got = library.bandCentre(p, rate);
    centresCompared += 1;
    if (Object.is(got, centre)) { centresEqual += 1; continue; }
    const difference = Math.abs(got - centre) / centre;
    largestCentreDifference = Math.max(largestCentreDifference, difference);
    if (!(difference <= 1e-9))
      fail(`band centre of parameter ${p} at ${rate} Hz: expected ${centre} Hz, the module gave ${got} Hz`);
  }
  ferrowind.destroy();
}
if (at !== data.length) fail(`${data.length - at} bytes of the native output were left unread`);

console.log(`${caseCount} cases, ${samplesCompared} output samples compared bit for bit; stage counts ` +
            `${[...stageCounts].sort().join(', ')}; rates ${[...rates].sort((a, b) => a - b).join(', ')} Hz; ` +
            `blocks of ${Math.min(...blockSizes)} to ${Math.max(...blockSizes)} frames`);
console.log(`${seedCount} seeds' noise words; the demo signal's ${2 * demoFrames} samples`);
console.log(`response: ${responseEqual} of ${responseCompared} levels bit for bit equal (largest difference ` +
            `${largestDecibelDifference} dB), band centres ${centresEqual} of ${centresCompared} (largest ` +
            `relative difference ${largestCentreDifference})`);
if (failures.length > 0) {
  console.error(failures.join('\n'));
  process.exit(1);
}
