// ferrowind._ferrowind: the compiled half of the Python package. It checks
// what Python hands it (types, shapes, ranges) and raises TypeError or
// ValueError; everything past those checks runs with the interpreter's lock
// released.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

#include "core/block_processor.h"
#include "core/parameter_state.h"
#include "core/version.h"
#include "python/src/file_render.h"
#include "python/src/parameter_symbols.h"
#include "python/src/processor.h"
#include "tools/render/command_line.h"
#include "tools/render/file_roles.h"
#include "tools/render/render_error.h"

namespace py = pybind11;

namespace ferrowind::python {
namespace {

// Read from a default-constructed Options, so Python and the command line cannot drift apart on
// the default.
constexpr int kDefaultBlockSize = render::Options{}.blockSize;

// The bare class name for error messages, such as "list" for [1, 2].
std::string typeName(const py::handle& object) { return py::str(py::type::handle_of(object).attr("__name__")); }

// Accepts what Python can turn into a float, so an int or a numpy scalar works as well as a float.
// A wrong type ends in TypeError, a number outside the range in ValueError.
double checkedRate(const py::object& given) {
    const auto wrong = [&] { return "sample_rate must be a positive, finite number of hertz, not "; };
    // bool is a subclass of int in Python, so without this test True would pass as a rate of 1.0
    // Hz.
    if (py::isinstance<py::str>(given) || py::isinstance<py::bytes>(given) || py::isinstance<py::bool_>(given))
        throw py::type_error(wrong() + typeName(given));
    const double rate = PyFloat_AsDouble(given.ptr());
    // -1.0 is both the error return and a possible result, so the error flag decides. A real -1.0
    // goes on to the range check and becomes a ValueError. The pending Python error is cleared
    // because the exception thrown here replaces it.
    if (rate == -1.0 && PyErr_Occurred()) {
        PyErr_Clear();
        throw py::type_error(wrong() + typeName(given));
    }
    // isfinite() refuses NaN and both infinities; the second test refuses zero and negative rates.
    if (!std::isfinite(rate) || !(rate > 0.0)) throw py::value_error(wrong() + std::string(py::repr(given)));
    return rate;
}

std::uint32_t checkedSeed(const py::object& seed) {
    // True and False are ints to Python and need their own refusal. A numpy integer is not a
    // Python int and is refused too.
    if (!py::isinstance<py::int_>(seed) || py::isinstance<py::bool_>(seed))
        throw py::type_error("seed must be an int, not " + typeName(seed));
    const py::int_ value(seed);
    // The comparison is between Python ints, which have no size limit, so 2**40 is refused by its
    // true value. The cast below then cannot overflow.
    if (py::int_(0) > value || value > py::int_(std::numeric_limits<std::uint32_t>::max()))
        throw py::value_error("seed must be from 0 to 4294967295, not " + std::string(py::repr(seed)));
    return value.cast<std::uint32_t>();
}

int checkedBlockSize(const py::object& size) {
    if (!py::isinstance<py::int_>(size) || py::isinstance<py::bool_>(size))
        throw py::type_error("block_size must be an int, not " + typeName(size));
    const py::int_ value(size);
    // Compared as Python ints before the cast, as for the seed. Zero is refused, so the block loop
    // gets at least one frame per call.
    if (py::int_(1) > value || value > py::int_(render::kMaximumBlockSize))
        throw py::value_error("block_size must be from 1 to " + std::to_string(render::kMaximumBlockSize) +
                              " frames, not " + std::string(py::repr(size)));
    return value.cast<int>();
}

// A parameter value as a 32-bit float: a real number from 0 to 1.
float checkedValue(const py::handle& value, const char* symbol) {
    // Strings, bytes and bools get the TypeError that names the parameter; True would otherwise be
    // taken as 1.0.
    if (py::isinstance<py::str>(value) || py::isinstance<py::bytes>(value) || py::isinstance<py::bool_>(value))
        throw py::type_error(std::string(symbol) + " takes a number from 0 to 1, not " + typeName(value));
    const double number = PyFloat_AsDouble(value.ptr());
    if (number == -1.0 && PyErr_Occurred()) {
        PyErr_Clear();
        throw py::type_error(std::string(symbol) + " takes a number from 0 to 1, not " + typeName(value));
    }
    // Written as a negated "inside the range" test so that NaN, for which both comparisons are
    // false, is refused as well.
    if (!(number >= 0.0 && number <= 1.0))
        throw py::value_error(std::string(symbol) + " takes a number from 0 to 1, not " +
                              std::string(py::repr(value)));
    // Rounding to 32 bits cannot leave the range, because 0 and 1 are exact floats: 0.1 becomes
    // about 0.1000000015, and a double just below 1 becomes at most 1.
    return static_cast<float>(number);
}

std::string symbolList() {
    std::string list;
    for (int i = 0; i < kParameterCount; ++i) list += std::string(i ? ", " : "") + parameterSymbol(i);
    return list;
}

// Keyword arguments as parameter values by index; TypeError for another name.
std::array<std::optional<float>, kParameterCount> parameterValues(const py::kwargs& parameters,
                                                                  const char* function) {
    // An empty entry means the caller did not give that parameter, which differs from giving 0.
    std::array<std::optional<float>, kParameterCount> values;
    for (const auto& [key, value] : parameters) {
        const std::string name = py::str(key);
        const auto index = parameterIndex(name);
        if (!index)
            throw py::type_error(std::string(function) + "() got an unexpected keyword argument '" + name +
                                 "' (the parameters are " + symbolList() + ")");
        // The symbol goes along so that a refused value names its parameter.
        values[*index] = checkedValue(value, parameterSymbol(*index));
    }
    return values;
}

// Shared by the constructor and from_state. The keywords are checked first, so an unknown name is
// reported before a bad rate or seed, and no Processor exists until the checks have passed.
std::unique_ptr<Processor> makeProcessor(const py::object& rate, const py::object& seed, const py::kwargs& parameters) {
    const auto values = parameterValues(parameters, "Ferrowind");
    auto processor = std::make_unique<Processor>(checkedRate(rate), checkedSeed(seed));
    for (int i = 0; i < kParameterCount; ++i)
        if (values[i]) processor->parameters().set(i, *values[i]);
    return processor;
}

// The bytes object copies the local buffer, so the result stays as it was when the parameters
// change later.
py::bytes stateOf(const Processor& processor) {
    unsigned char bytes[kStateSize];
    writeState(processor.parameters(), bytes);
    return py::bytes(reinterpret_cast<const char*>(bytes), kStateSize);
}

void restoreState(Processor& processor, const py::object& state) {
    // Whatever offers the buffer protocol is taken: bytes, bytearray, a memoryview or a numpy
    // array.
    if (!PyObject_CheckBuffer(state.ptr()) || py::isinstance<py::str>(state))
        throw py::type_error("a state is " + std::to_string(kStateSize) + " bytes, not " + typeName(state));
    const py::buffer_info info = py::reinterpret_borrow<py::buffer>(state).request();
    // Counted in bytes, not elements: ten 32-bit floats give 10 * 4 = 40 and pass, ten 64-bit ones
    // give 80 and do not.
    const auto size = static_cast<std::size_t>(info.size * info.itemsize);
    if (size != kStateSize)
        throw py::value_error("a state is " + std::to_string(kStateSize) + " bytes, not " + std::to_string(size));
    // A stepped view such as memoryview(b)[::2] over 80 bytes has 40 bytes of elements with gaps
    // between them. The memcpy below would take the gaps for data.
    if (!PyBuffer_IsContiguous(info.view(), 'C')) throw py::value_error("a state must be contiguous bytes");
    unsigned char bytes[kStateSize];
    std::memcpy(bytes, info.ptr, kStateSize);
    // The parameters are touched only here, after the last check, so a refused state leaves them
    // as they were.
    storeValues(processor.parameters(), readState(bytes));
}

// The byte range an array's elements span.
std::pair<const char*, const char*> extentOf(const py::array& a) {
    // The range is half open and starts as the first element alone. Each axis then moves one end:
    // a positive stride raises high, a negative one lowers low. Four floats seen backwards have
    // stride -4, so the span is -4 * 3 = -12 and the range runs from data - 12 to data + 4, 16
    // bytes.
    const char* low = static_cast<const char*>(a.data());
    const char* high = low + a.itemsize();
    // With a zero length, shape - 1 would be -1 and push an end the wrong way, so an empty array
    // gets an empty range.
    if (a.size() == 0) return {low, low};
    for (py::ssize_t d = 0; d < a.ndim(); ++d) {
        const py::ssize_t span = a.strides(d) * (a.shape(d) - 1);
        (span < 0 ? low : high) += span;
    }
    return {low, high};
}

// True when element for element both arrays lie at the same addresses. Processing is then in place
// and needs no copy.
bool sameLayout(const py::array& a, const py::array& b) {
    if (a.data() != b.data() || a.ndim() != b.ndim()) return false;
    for (py::ssize_t d = 0; d < a.ndim(); ++d)
        if (a.shape(d) != b.shape(d) || a.strides(d) != b.strides(d)) return false;
    return true;
}

// Python's own spelling, "(2, 512)" or "(512,)". process() also compares shapes through this text,
// which covers the number of axes and each length at once.
std::string shapeText(const py::array& a) { return py::str(py::tuple(a.attr("shape"))); }

// Describes the array's memory without copying it, so the array must outlive the view. Strides are
// in bytes: a C-ordered (2, 512) float32 array gives channelStride 2048 and frameStride 4, a
// Fortran-ordered one 4 and 8. The const is cast away because one view type serves input and
// output.
SampleView viewOf(const py::array& a) {
    SampleView view;
    view.data = static_cast<char*>(const_cast<void*>(a.data()));
    // A flat array is one channel, for which the view's initial channel fields are left as they
    // are.
    if (a.ndim() == 1) {
        view.frames = a.shape(0);
        view.frameStride = a.strides(0);
    } else {
        view.channels = static_cast<int>(a.shape(0));
        view.channelStride = a.strides(0);
        view.frames = a.shape(1);
        view.frameStride = a.strides(1);
    }
    return view;
}

// Tests the dtype without converting. Byte-swapped samples are not equivalent to the native type
// and so fail.
template <class T>
bool holds(const py::array& a) {
    return py::isinstance<py::array_t<T>>(a);
}

py::array process(Processor& processor, const py::object& samples, const py::object& out,
                  const py::object& blockSize) {
    // The checks run first, with the interpreter's lock held, and none of them writes a sample.
    // Then the output is made or accepted, a clashing input is copied, and the core runs on plain
    // views without the lock.
    const int block = checkedBlockSize(blockSize);
    if (!py::isinstance<py::array>(samples))
        throw py::type_error("process takes a numpy array of float32 or float64 samples, not " + typeName(samples));
    py::array input = py::reinterpret_borrow<py::array>(samples);
    const bool single = holds<float>(input);
    if (!single && !holds<double>(input))
        throw py::type_error("process takes float32 or float64 samples in native byte order, not " +
                             std::string(py::str(input.dtype())));
    if (input.ndim() != 1 && input.ndim() != 2)
        throw py::value_error("process takes (frames,) or (channels, frames) samples, not shape " +
                              shapeText(input));
    // (2, 512) passes and (512, 2) is refused: the first axis is taken as channels and is not
    // guessed from the lengths.
    if (input.ndim() == 2 && input.shape(0) != 1 && input.shape(0) != 2)
        throw py::value_error("process takes 1 or 2 channels as (channels, frames), not shape " + shapeText(input) +
                              " (for frames in rows, pass the array's .T)");

    py::array output;
    if (out.is_none()) {
        // The input's own memory order: a Fortran-ordered input gets a
        // Fortran-ordered result.
        const bool fortran = input.ndim() == 2 && !(input.flags() & py::array::c_style) &&
                             (input.flags() & py::array::f_style);
        // Empty strides mean C order. For two float32 channels in Fortran order they are 4 bytes
        // to the next channel and 2 * 4 = 8 to the next frame. A single-channel array that counts
        // as both orders takes the C branch.
        output = py::array(input.dtype(), std::vector<py::ssize_t>(input.shape(), input.shape() + input.ndim()),
                           fortran ? std::vector<py::ssize_t>{input.itemsize(), input.itemsize() * input.shape(0)}
                                   : std::vector<py::ssize_t>{});
    } else {
        if (!py::isinstance<py::array>(out))
            throw py::type_error("out must be a numpy array, not " + typeName(out));
        output = py::reinterpret_borrow<py::array>(out);
        // Both arrays must hold the same type, since 'single' alone picks the sample type for
        // reading and writing.
        if (!(single ? holds<float>(output) : holds<double>(output)))
            throw py::type_error("out must hold " + std::string(py::str(input.dtype())) + " samples as the input does, not " +
                                 std::string(py::str(output.dtype())));
        if (shapeText(output) != shapeText(input))
            throw py::value_error("out must have the input's shape " + shapeText(input) + ", not " +
                                  shapeText(output));
        if (!output.writeable()) throw py::value_error("out is read-only");
        // Memory that both share in another layout is read before it is
        // written over: from a copy.
        const auto [inLow, inHigh] = extentOf(input);
        const auto [outLow, outHigh] = extentOf(output);
        // The comparisons are strict, so rows that merely touch, as buf[0] and buf[1], do not
        // count as overlapping. With out = buf[::-1], writing the first frame would destroy the
        // last input frame before it is read, hence the copy. buf[::2] and buf[1::2] share no
        // sample but their ranges cross, so they are copied too.
        if (inLow < outHigh && outLow < inHigh && !sameLayout(input, output)) {
            const py::object copy = input.attr("copy")();
            input = py::reinterpret_borrow<py::array>(copy);
        }
    }
    // Taken after the possible copy, whose address and strides can differ from the caller's array.
    // 'input' and 'output' hold references that keep the memory alive during the run.
    const SampleView from = viewOf(input);
    const SampleView to = viewOf(output);
    {
        // From here to the closing brace no Python object may be touched; the views are plain
        // pointers and numbers. The guard ends with the block, so the lock is held again when the
        // array is returned.
        py::gil_scoped_release unlocked;
        if (single) processor.process<float>(from, to, block);
        else processor.process<double>(from, to, block);
    }
    return output;
}

// Builds the text in the form of a constructor call. The values are 32-bit floats widened to
// Python's 64-bit ones, so 0.1 shows as 0.10000000149011612.
std::string reprOf(Processor& processor) {
    std::ostringstream text;
    text << "Ferrowind(" << std::string(py::repr(py::float_(processor.sampleRate())));
    for (int i = 0; i < kParameterCount; ++i)
        text << ", " << parameterSymbol(i) << "="
             << std::string(py::repr(py::float_(processor.parameters().get(i))));
    text << ", seed=" << processor.seed() << ")";
    return text.str();
}

py::dict renderFileFromPython(const std::vector<std::string>& arguments, const py::object& seed, bool progress,
                              const py::kwargs& parameters) {
    // The keywords and the seed are Python objects, so they are checked and turned into C++ values
    // before the lock is released.
    const auto values = parameterValues(parameters, "render_file");
    const std::uint32_t words = checkedSeed(seed);
    FileRender result;
    // The guard lives inside the try block, so unwinding takes the lock back before a handler
    // runs. A UsageError becomes ValueError here; a RenderError passes through to the translator
    // registered with the module.
    try {
        py::gil_scoped_release unlocked;
        result = renderFile(arguments, values, words, progress);
    } catch (const render::UsageError& e) {
        throw py::value_error(e.what());
    }
    py::dict table;
    table["frames"] = result.frames;
    table["sample_rate"] = result.sampleRate;
    table["channels"] = result.channels;
    // The "loudness" key is present in both cases, as None when there was no match, so callers can
    // read it without testing for it.
    if (result.loudness) {
        py::dict loudness;
        loudness["input_lufs"] = result.loudness->inputLufs;
        loudness["rendered_lufs"] = result.loudness->renderedLufs;
        loudness["gain_db"] = result.loudness->gainDb;
        table["loudness"] = loudness;
    } else {
        table["loudness"] = py::none();
    }
    return table;
}

}  // namespace
}  // namespace ferrowind::python

// Runs when the module is imported. The constants come first, then the exception and its
// translator, the Ferrowind class, and last the underscored functions that reach the renderer's
// own checks and file render.
PYBIND11_MODULE(_ferrowind, m) {
    using namespace ferrowind;
    using namespace ferrowind::python;
    m.doc() = "The compiled half of the ferrowind package; import ferrowind instead.";
    m.attr("__version__") = kVersionString;
    m.attr("STATE_SIZE") = kStateSize;
    m.attr("DEFAULT_BLOCK_SIZE") = kDefaultBlockSize;
    m.attr("MAXIMUM_BLOCK_SIZE") = render::kMaximumBlockSize;
    m.attr("DEFAULT_SEED") = kDefaultSeed;
    // The block loops this CPU runs, chosen when the library loaded.
    m.attr("PROCESSOR") = selectedProcessor().name;
    // Both tuples follow the index order, so PARAMETERS[i] and PARAMETER_NAMES[i] belong to the
    // same parameter.
    py::tuple symbols(kParameterCount), names(kParameterCount);
    for (int i = 0; i < kParameterCount; ++i) {
        symbols[i] = parameterSymbol(i);
        names[i] = kParameterNames[i];
    }
    m.attr("PARAMETERS") = symbols;
    m.attr("PARAMETER_NAMES") = names;

    // Static so that the translator below, which captures nothing, can still use it. It derives
    // from RuntimeError, so "except RuntimeError" catches it too.
    static py::exception<render::RenderError> renderError(m, "RenderError", PyExc_RuntimeError);
    renderError.doc() = "A file could not be rendered: the message says which file and why.";
    // Covers the bound functions that do not catch these exceptions themselves. What neither
    // handler matches leaves the lambda again and goes to the next translator.
    py::register_exception_translator([](std::exception_ptr caught) {
        try {
            if (caught) std::rethrow_exception(caught);
        } catch (const render::UsageError& e) {
            PyErr_SetString(PyExc_ValueError, e.what());
        } catch (const render::RenderError& e) {
            renderError(e.what());
        }
    });

    // pybind11 holds the object in a std::unique_ptr by default, which is what makeProcessor and
    // from_state hand over.
    auto cls = py::class_<Processor>(m, "Ferrowind", R"doc(
Ferrowind(sample_rate, *, seed=1, **parameters)

The plug-in's stereo processing, with its own filter memory and noise words.
Parameters are attributes by their symbols (hell, fizz, pick, satan, danger,
crtical, h_meat, l_meat, swing, rarely), each a number from 0 to 1 kept as a
32-bit float, 0.5 unless given. 'seed' seeds the noise words as the C
library's srand() would; the default gives what ferrowind-render writes.

Use one object per stream (and per thread): it remembers the signal between
calls. Calls on one object from several threads take turns.)doc");
    // The seed is accepted by keyword only. The other keywords land in makeProcessor's kwargs,
    // where unknown names are refused.
    cls.def(py::init(&makeProcessor), py::arg("sample_rate"), py::kw_only(), py::arg("seed") = kDefaultSeed);
    cls.def_static(
        "from_state",
        [](const py::object& rate, const py::object& state, const py::object& seed) {
            // The empty kwargs leave the parameters at their starting values until the state
            // replaces them. If restoreState throws, the unique_ptr frees the new object and
            // Python gets none.
            auto processor = makeProcessor(rate, seed, py::kwargs());
            restoreState(*processor, state);
            return processor;
        },
        py::arg("sample_rate"), py::arg("state"), py::kw_only(), py::arg("seed") = kDefaultSeed,
        "A new object with the parameters of a saved state (the 40 bytes every plug-in format saves).");
    cls.def("process", &process, py::arg("samples"), py::kw_only(), py::arg("out") = py::none(),
            py::arg("block_size") = kDefaultBlockSize, R"doc(
Process samples: (frames,) for mono or (channels, frames) for 1 or 2
channels, float32 (the 32-bit path, with its dither) or float64 (the 64-bit
path), any memory order. Returns a new array of the same shape, or writes into
'out' (the same shape and dtype; it may be the input itself) and returns it.
The core runs in calls of 'block_size' frames, as a host's blocks.)doc");
    // Both wait for a call on another thread to end, without the interpreter's lock.
    cls.def("reset", [](Processor& p, const py::object& seed) {
        // The seed is settled first because checking it works on Python objects, which needs the
        // lock. None restarts from the seed the object already has.
        const std::uint32_t words = seed.is_none() ? p.seed() : checkedSeed(seed);
        py::gil_scoped_release unlocked;
        p.reset(words);
    }, py::arg("seed") = py::none(), "Forget the signal: clear the filter memory and restart the noise words "
                                     "from the seed (the object's own, or a new one). Parameters stay.");
    // Assigning changes the parameters alone; the filter memory and the noise words run on.
    cls.def_property("state", &stateOf, &restoreState,
                     "The parameters as the 40-byte state; assigning one restores them (each limited to 0..1).");
    cls.def_property_readonly("sample_rate", &Processor::sampleRate, "The rate in hertz, fixed at creation.");
    cls.def_property_readonly("seed", &Processor::seed, "The seed the noise words last started from.");
    cls.def_property_readonly("noise_words", [](Processor& p) {
        // The words are returned as a C++ value, and pybind11 converts them after the guard has
        // taken the lock back.
        py::gil_scoped_release unlocked;
        return p.noiseWords();
    }, "The left and right noise words now.");
    cls.def_property_readonly("parameters", [](const Processor& p) {
        py::dict values;
        for (int i = 0; i < kParameterCount; ++i) values[parameterSymbol(i)] = p.parameters().get(i);
        return values;
    }, "Every parameter's value by its symbol, as a new dict.");
    // Static storage keeps the text behind each c_str() in place after this function returns.
    static std::array<std::string, kParameterCount> documentation;
    for (int i = 0; i < kParameterCount; ++i) {
        const char* symbol = parameterSymbol(i);
        documentation[i] = std::string("Parameter '") + kParameterNames[i] + "', 0 to 1.";
        // The index and symbol are captured by value because the accessors run long after the loop
        // variables are gone. The setter applies the same check as the constructor's keywords.
        cls.def_property(
            symbol, [i](const Processor& p) { return p.parameters().get(i); },
            [i, symbol](Processor& p, const py::object& value) { p.parameters().set(i, checkedValue(value, symbol)); },
            documentation[i].c_str());
    }
    cls.def("__repr__", &reprOf);

    m.def("_check_file_roles", [](const std::vector<std::string>& inputs, const std::vector<std::string>& outputs,
                                  bool overwriteInput, bool force) {
        // The lists go to the check just as given, without the filtering of "-" that renderFile
        // does. No audio is rendered.
        render::RunFiles files;
        files.inputs = inputs;
        files.outputs = outputs;
        render::checkFileRoles(files, overwriteInput, force);
    }, py::arg("inputs"), py::arg("outputs"), py::arg("overwrite_input"), py::arg("force") = false,
          "Raise RenderError when files of a batch clash as the renderer refuses them.");
    // The parsed options are dropped, as only the exception matters; the translator above turns
    // UsageError into ValueError.
    m.def("_check_arguments", [](const std::vector<std::string>& arguments) {
        (void)parseArguments(arguments);
    }, py::arg("arguments"), "Raise ValueError for a malformed renderer's command line.");
    // The seed has no default here, so the caller must pass it. Further keywords are taken as
    // parameters.
    m.def("_render_file", &renderFileFromPython, py::arg("arguments"), py::arg("seed"), py::arg("progress"),
          "Render one file: the renderer's arguments, the seed, whether to draw its progress bar, and the "
          "parameters by symbol.");
}
