// The compiled part of the Python package `griv` (griv._griv): the library's
// conversions on NumPy arrays. The package (python/griv/) adds the pandas and
// Dask front ends in Python over these functions.
//
// Inputs are broadcast by NumPy's rules and gathered into one contiguous
// vector of points while the GIL is held; the conversion loop itself runs in
// C++ with the GIL released, writing straight into the output arrays.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "extra_bindings.hpp"
#include "griv/griv.hpp"
#include "points.hpp"

#ifdef GRIV_HAVE_PROJ
#include "griv/geoid.hpp"
#endif

namespace py = pybind11;

namespace {

// The filler that the blank callbacks write into numeric outputs at a bad point when errors="nan";
// text outputs get an empty string instead.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

using Doubles = py::array_t<double, py::array::c_style | py::array::forcecast>;
using Shape = std::vector<py::ssize_t>;

// ---------------------------------------------------------------------------
// Names and options

griv::SystemId numeric_system(const std::string& name, const char* role, const char* hint) {
    // The system must be resolved before its kind can be read. An MGRS system is refused here
    // because its points are text, while the callers of this function go on to read three numbers
    // per point; `role` and `hint` only shape the message.
    const griv::SystemId id = griv_python::system_of(name);
    if (griv::info(id).kind == griv::Kind::Mgrs)
        throw py::value_error(std::string(griv::info(id).key) +
                              " is a grid reference and cannot be the " + role + " here: " + hint);
    return id;
}

griv::SystemId mgrs_system(const std::string& datum) {
    // rfind with position 0 can match only at the very start, so it serves as a prefix test:
    // "wgs84" becomes "mgrs-wgs84", while "mgrs-wgs84" is looked up as it stands.
    const std::optional<griv::SystemId> id =
        griv::find_system(datum.rfind("mgrs-", 0) == 0 ? datum : "mgrs-" + datum);
    // The empty result is tested first, so `*id` is not read when the lookup found nothing. The
    // kind test then refuses a catalogue entry that has the prefixed name but is not an MGRS
    // system.
    if (!id || griv::info(*id).kind != griv::Kind::Mgrs)
        throw py::value_error("unknown MGRS datum '" + datum + "'; valid: \"wgs84\", \"ed50\"");
    return *id;
}

// errors="raise" -> false, errors="nan" -> true.
bool nan_on_error(const std::string& errors) {
    // The option is matched exactly, case included, and anything else is an error. Callers resolve
    // it before the point loop, so a misspelt option fails without converting anything.
    if (errors == "raise") return false;
    if (errors == "nan") return true;
    throw py::value_error("errors must be \"raise\" or \"nan\", not \"" + errors + "\"");
}

// profile="exact" or "classic".
griv::Profile profile_named(const std::string& profile) {
    if (profile == "exact") return griv::Profile::Exact;
    if (profile == "classic") return griv::Profile::Classic;
    throw py::value_error("profile must be \"exact\" or \"classic\", not \"" + profile + "\"");
}

void check_digits(int digits) {
    // Callers run this before computing the text width 5 + 2 * digits. A negative count cast to
    // size_t there would wrap to a huge number and give a meaningless width.
    if (digits < 1 || digits > griv::MGRS_DIGITS_MAX)
        throw py::value_error("MGRS digits must be 1 to 5, not " + std::to_string(digits));
}

// The names of a system's columns (griv::columns_of).
std::vector<std::string> column_names(griv::SystemId id) {
    std::vector<std::string> out;
    // The span views the by-value parameter `id` as a list of one, so the names come from the same
    // columns_of that lays out the convert_all output.
    for (const griv::Column& c : griv::columns_of(std::span(&id, 1))) out.push_back(c.name);
    return out;
}

// ---------------------------------------------------------------------------
// Broadcasting

std::size_t count_of(const Shape& shape) {
    // Starting from 1 gives an empty shape (a 0-d input) one point. A dimension of 0 makes the
    // whole count 0, and the point loops then do nothing.
    std::size_t n = 1;
    for (py::ssize_t d : shape) n *= static_cast<std::size_t>(d);
    return n;
}

// NumPy's rule: shapes aligned at the right; each dimension equal or 1.
Shape broadcast_shape(const std::vector<const py::array*>& arrays) {
    py::ssize_t ndim = 0;
    for (const py::array* a : arrays) ndim = std::max(ndim, a->ndim());
    // Every dimension starts at 1, the value that gives way to any other, so the arrays can be
    // merged in one after another.
    Shape shape(static_cast<std::size_t>(ndim), 1);
    for (const py::array* a : arrays) {
        // Missing leading dimensions count as 1, so a shorter shape is shifted right. For (3, 1)
        // and (4,): ndim is 2, the first array makes the shape {3, 1}, the second has off = 1 and
        // turns the last 1 into 4, giving {3, 4}.
        const py::ssize_t off = ndim - a->ndim();
        for (py::ssize_t d = 0; d < a->ndim(); ++d) {
            py::ssize_t& s = shape[static_cast<std::size_t>(off + d)];
            const py::ssize_t e = a->shape(d);
            if (e == s || e == 1) continue;
            // Only a dimension still at 1 may take a new length. That includes 0: 1 against 0
            // becomes 0 and yields no points, whereas 0 against 3 falls through to the error.
            if (s == 1) {
                s = e;
                continue;
            }
            // The message lists the shapes of all the inputs, not just the clashing pair, written
            // as Python prints tuples: "(3,)" with its comma for one dimension and "()" for none.
            std::string msg = "shapes cannot be broadcast together:";
            for (const py::array* b : arrays) {
                msg += " (";
                for (py::ssize_t k = 0; k < b->ndim(); ++k)
                    msg += (k ? ", " : "") + std::to_string(b->shape(k));
                msg += b->ndim() == 1 ? ",)" : ")";
            }
            throw py::value_error(msg);
        }
    }
    return shape;
}

// Walks the broadcast shape in C order and hands out, for each array, the
// position of the element that lands on the current index.
class Odometer {
public:
    // Each array gets one step per broadcast dimension, counted in elements rather than bytes.
    // Dimensions the array lacks, or in which its length is 1, keep step 0, so the same element is
    // reused along them.
    Odometer(const Shape& shape, const std::vector<const py::array*>& arrays)
        : shape_(shape), index_(shape.size(), 0), offset_(arrays.size(), 0) {
        const std::size_t nd = shape.size();
        steps_.assign(arrays.size(), std::vector<py::ssize_t>(nd, 0));
        for (std::size_t k = 0; k < arrays.size(); ++k) {
            const py::array& a = *arrays[k];
            // The same right alignment as in broadcast_shape: dimension d of the array is
            // dimension off + d of the result. Both must agree, or the steps would land on the
            // wrong axes.
            const std::size_t off = nd - static_cast<std::size_t>(a.ndim());
            for (py::ssize_t d = 0; d < a.ndim(); ++d)
                if (a.shape(d) != 1)
                    steps_[k][off + static_cast<std::size_t>(d)] =
                        a.strides(d) / static_cast<py::ssize_t>(a.itemsize());
        }
    }
    // An index into the flat data of array k, to be added to its data pointer; no byte arithmetic
    // is left to the caller.
    py::ssize_t offset(std::size_t k) const { return offset_[k]; }
    // Moves to the next index like a counter, last dimension first. For shape {2, 3}, an array of
    // shape (3,) has steps {0, 1} and gives offsets 0, 1, 2, 0, 1, 2; one of shape (2, 1) has
    // steps {1, 0} and gives 0, 0, 0, 1, 1, 1.
    void next() {
        for (std::size_t d = shape_.size(); d-- > 0;) {
            for (std::size_t k = 0; k < offset_.size(); ++k) offset_[k] += steps_[k][d];
            if (++index_[d] < shape_[d]) return;
            // The dimension has run its full length, so its whole travel is taken back before the
            // carry goes to the dimension on its left. After the last point every dimension wraps
            // and the odometer stands at the start again.
            for (std::size_t k = 0; k < offset_.size(); ++k) offset_[k] -= steps_[k][d] * shape_[d];
            index_[d] = 0;
        }
    }

private:
    // The shape is the odometer's own copy. index_ is the current position in it, and offset_
    // always equals the sum of index times step for each array, which is what lets next() work by
    // additions alone.
    Shape shape_, index_;
    std::vector<py::ssize_t> offset_;
    std::vector<std::vector<py::ssize_t>> steps_;
};

// The three coordinates, broadcast together. When each input holds either
// one number or the whole broadcast shape (the usual case: equal arrays, or
// arrays and scalars), the points are read in place; otherwise they are
// gathered into one vector first.
struct Points {
    // The broadcast shape also fixes the number of points and the shape of the outputs; it is set
    // whether the numbers are read in place or gathered, and also when the points stand in for
    // MGRS references.
    Shape shape;
    bool scalar = false;  // every input was a scalar (0-d)
    std::vector<griv::Coordinates> at;
    py::object in[3];          // keeps the inputs read in place alive
    const double* data[3]{};   // in place: the three inputs' numbers
    std::size_t step[3]{};     // 1, or 0 for an input of one number
    bool in_place = false;

    // Called from worker threads without the GIL, so it goes through raw pointers or the vector
    // and touches no Python object. A step of 0 pins a single-number input to element 0: with a
    // scalar height, point 7 reads c1[7], c2[7] and h[0].
    griv::Coordinates operator[](std::size_t i) const {
        if (in_place) return {data[0][i * step[0]], data[1][i * step[1]], data[2][i * step[2]]};
        return at[i];
    }
    // Taken from the shape and not from `at`, which stays empty when the points are read in place.
    std::size_t size() const { return count_of(shape); }
};

// Turns the three inputs into Points. It needs the GIL on entry because it converts Python
// objects; what it returns can afterwards be read without it.
Points gather(const py::object& c1, const py::object& c2, const py::object& h) {
    // ensure gives an array of C-ordered doubles, or an empty handle when the input cannot be
    // converted. The Python error is dropped in that case, which is why a ValueError is raised by
    // hand below.
    const Doubles a1 = Doubles::ensure(c1), a2 = Doubles::ensure(c2), a3 = Doubles::ensure(h);
    if (!a1 || !a2 || !a3)
        throw py::value_error("coordinates must be numbers or arrays of numbers");
    const std::vector<const py::array*> arrays{&a1, &a2, &a3};
    Points p;
    p.shape = broadcast_shape(arrays);
    // An empty shape can only come from three 0-d inputs. A list of one number has shape (1,) and
    // so still gets arrays back.
    p.scalar = p.shape.empty();
    const std::size_t n = count_of(p.shape);
    // Doubles are C-contiguous: an input of n numbers that broadcasts to the
    // shape has the shape (but for leading 1s), so its flat order is the shape's.
    p.in_place = true;
    // One input that fits neither case is enough to force gathering. Shapes (3, 1) and (4,) give n
    // = 12 with sizes 3 and 4, so they are gathered; (1000,) with a scalar height is read in place
    // with steps 1 and 0.
    for (std::size_t k = 0; k < 3; ++k) {
        const auto size = static_cast<std::size_t>(arrays[k]->size());
        p.in_place = p.in_place && (size == n || size == 1);
        p.step[k] = size == 1 ? 0 : 1;
    }
    if (p.in_place) {
        // These pointers lead into the NumPy buffers, not into this Points, so they stay valid
        // when it is returned or moved. They live as long as the references stored in `in` on the
        // next line, since a1, a2 and a3 end with this function.
        p.data[0] = a1.data(), p.data[1] = a2.data(), p.data[2] = a3.data();
        p.in[0] = a1, p.in[1] = a2, p.in[2] = a3;
        return p;
    }
    // The vector is sized while the GIL is still held; the loop below only fills slots that
    // already exist.
    p.at.resize(n);
    const double* d1 = a1.data();
    const double* d2 = a2.data();
    const double* d3 = a3.data();
    Odometer o(p.shape, arrays);
    {
        // The arrays stay referenced by a1, a2, a3: no Python object is touched.
        py::gil_scoped_release release;
        for (std::size_t i = 0; i < n; ++i, o.next())
            p.at[i] = {d1[o.offset(0)], d2[o.offset(1)], d3[o.offset(2)]};
    }
    return p;
}

// The MGRS references, broadcast to their own shape (with the heights, when
// given, to the shape of both), as strings.
struct Refs {
    // All the vectors below are flat, in C order over this shape, so one index i addresses a
    // reference, its fault and its height together.
    Shape shape;
    bool scalar = false;
    // Plain C++ strings, copied out of NumPy so that the worker threads can read them without the
    // GIL.
    std::vector<std::string> at;
    // The pointers refer to string literals, so nothing owns or frees them. The loop bodies must
    // test this entry before using the text at the same index.
    std::vector<const char*> unusable;  // why a reference cannot be read, or null
    // Filled only when gather_refs is given heights; from_mgrs passes none, and the vector then
    // stays empty and must not be indexed.
    std::vector<double> h;              // with heights
};

// Reads the references as text and records what is wrong with each one instead of throwing.
// Whether a bad reference raises or is blanked depends on the caller's errors option, which is
// applied later in run.
Refs gather_refs(const py::object& refs, const py::object* heights = nullptr) {
    const py::module_ np = py::module_::import("numpy");
    // Asking for dtype "U" makes NumPy bring any input to fixed-width unicode, all elements as
    // wide as the longest, so the characters can be read straight from one buffer below.
    py::array a = np.attr("asarray")(refs, py::str("U"));
    Refs r;
    if (heights) {
        const Doubles h = Doubles::ensure(*heights);
        if (!h) throw py::value_error("h must be a number or an array of numbers");
        py::tuple both;
        // broadcast_arrays reports a mismatch as a Python exception. It is replaced by a
        // ValueError that speaks of the two arguments the user gave.
        try {
            both = np.attr("broadcast_arrays")(a, h);
        } catch (const py::error_already_set&) {
            throw py::value_error("h cannot be broadcast with the references");
        }
        // Both results are broadcast views that may repeat elements through their strides. The
        // heights are copied out in C order here and the references are made contiguous below, so
        // r.h[i] belongs to r.at[i].
        a = both[0];
        const Doubles hc = Doubles::ensure(both[1]);
        r.h.assign(hc.data(), hc.data() + hc.size());
    }
    const py::array c = np.attr("ascontiguousarray")(a);
    for (py::ssize_t d = 0; d < c.ndim(); ++d) r.shape.push_back(c.shape(d));
    r.scalar = r.shape.empty();
    const std::size_t n = count_of(r.shape);
    // NumPy stores unicode as four bytes per character, so the item size over 4 is the number of
    // character slots: a '<U15' item takes 60 bytes and holds 15.
    const std::size_t width = static_cast<std::size_t>(c.itemsize()) / 4;
    const auto* chars = static_cast<const std::uint32_t*>(c.data());
    r.at.resize(n);
    r.unusable.assign(n, nullptr);
    // A fault is noted per element and the scan goes on, so one bad reference does not hide the
    // others when errors="nan".
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t* s = chars + i * width;
        // NumPy pads with NULs; one before the last character is the text's own.
        std::size_t size = width;
        while (size > 0 && s[size - 1] == 0) --size;
        for (std::size_t k = 0; k < size; ++k) {
            // A non-ASCII character replaces an earlier NUL complaint, because this test does not
            // look at what is already recorded, while the NUL test below does.
            if (s[k] > 0x7f) r.unusable[i] = "griv: unusable MGRS reference (not ASCII)";
            if (s[k] == 0 && r.unusable[i] == nullptr)
                r.unusable[i] = "griv: unusable MGRS reference (a NUL character)";
            // The mask keeps the value within a char, but it can turn a foreign character into a
            // plausible one: U+00E9 becomes 0x69, the letter i. The text of a flagged reference is
            // therefore meaningless and must not be parsed.
            r.at[i].push_back(static_cast<char>(s[k] & 0x7f));
        }
    }
    return r;
}

// ---------------------------------------------------------------------------
// Errors inside the loop

// The first bad point of a loop run with the GIL released.
struct Failure {
    // The default state means no failure, so run can create one per share and return an empty one
    // on success. `index` is flat, in C order.
    bool failed = false;
    std::size_t index = 0;
    std::string what;
};

// Writes a flat index the way a NumPy user would type it. One dimension or none gives the plain
// number; otherwise the last axis is peeled off first, as it varies fastest: flat 7 in shape {2,
// 4} gives 7 % 4 = 3, then 7 / 4 = 1, hence "(1, 3)".
std::string index_text(std::size_t flat, const Shape& shape) {
    if (shape.size() <= 1) return std::to_string(flat);
    std::vector<std::size_t> idx(shape.size());
    for (std::size_t d = shape.size(); d-- > 0;) {
        idx[d] = flat % static_cast<std::size_t>(shape[d]);
        flat /= static_cast<std::size_t>(shape[d]);
    }
    std::string s = "(";
    for (std::size_t d = 0; d < idx.size(); ++d) s += (d ? ", " : "") + std::to_string(idx[d]);
    return s + ")";
}

// A bad point of an array: griv.FieldError (a ValueError) whose `position`
// is its index (an int, a tuple for several dimensions) and `reason` the
// reason alone, so that no caller reads the message for them.
void raise_if(const Failure& f, const Shape& shape, bool scalar) {
    if (!f.failed) return;
    // With a scalar input there is no index worth naming, so the library's message goes out alone
    // as a plain ValueError.
    if (scalar) throw py::value_error(f.what);
    py::object position;
    if (shape.size() <= 1) {
        position = py::int_(f.index);
    } else {
        py::list at;
        std::size_t flat = f.index;
        std::vector<std::size_t> idx(shape.size());
        // The same unravelling as in index_text, but kept as numbers for the `position` attribute.
        // A failure implies at least one point, so no dimension is 0 and the divisions are
        // defined.
        for (std::size_t d = shape.size(); d-- > 0;) {
            idx[d] = flat % static_cast<std::size_t>(shape[d]);
            flat /= static_cast<std::size_t>(shape[d]);
        }
        for (std::size_t i : idx) at.append(i);
        position = py::tuple(at);
    }
    // The class is defined on the Python side, so it is imported when an error is actually raised.
    // The import relies on the package griv being importable under that name.
    const py::object cls = py::module_::import("griv._frames").attr("FieldError");
    const py::object e = cls(f.what + " (at index " + index_text(f.index, shape) + ")", py::none(),
                             position, py::none());
    // `reason` is set after construction, and without the index suffix that the message carries.
    e.attr("reason") = f.what;
    // The exception object already exists, so it is set as the current Python error, and
    // error_already_set then carries it through the C++ frames to the interpreter unchanged.
    PyErr_SetObject(cls.ptr(), e.ptr());
    throw py::error_already_set();
}

// How many threads convert an array: `threads` when given (>= 1), else
// GRIV_THREADS when set, else every processor; never more than one per
// MIN_SHARE points, so that small arrays stay on the calling thread.
constexpr std::size_t MIN_SHARE = 16384;

std::size_t threads_for(std::size_t n, const std::optional<int>& threads) {
    std::size_t t = 0;
    if (threads) {
        // The cast is sound only because callers run check_threads first: a negative number would
        // turn into an enormous unsigned one.
        t = static_cast<std::size_t>(*threads);
    } else if (const char* env = std::getenv("GRIV_THREADS"); env && std::atoi(env) > 0) {
        // atoi gives 0 for text that is not a number, so an empty, zero, negative or non-numeric
        // GRIV_THREADS is passed over and the processor count is used instead of raising an error.
        t = static_cast<std::size_t>(std::atoi(env));
    } else {
        // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1.
        t = std::max(1u, std::thread::hardware_concurrency());
    }
    // The outer max matters for an empty array, where the limit works out at 0 shares: run divides
    // by this result and reserves one less than it, so it must be at least 1.
    return std::max<std::size_t>(1, std::min(t, (n + MIN_SHARE - 1) / MIN_SHARE));
}

// The entry points that take `threads` call this before anything else, so a bad value is reported
// even for an empty array.
void check_threads(const std::optional<int>& threads) {
    if (threads && *threads < 1)
        throw py::value_error("threads must be 1 or more (or None), not " +
                              std::to_string(*threads));
}

// Runs a body for every point i with the GIL released, split into equal
// shares of consecutive points over threads_for(n, threads) threads; each
// thread makes its own body with make_body() (its own scratch space). A
// griv::Error at point i calls blank(i) when errors="nan", else stops that
// share; the first bad point of all (the one a single thread would have met
// first) is raised afterwards. Any other exception is passed on as it is.
template <class MakeBody, class Blank>
Failure run(std::size_t n, bool nan, const std::optional<int>& threads, MakeBody make_body,
            Blank blank) {
    const std::size_t t = threads_for(n, threads);
    // One slot per share in both vectors. Each share writes only its own slot, so no lock is
    // needed, and neither vector may be resized while the threads run.
    std::vector<Failure> failures(t);
    std::vector<std::exception_ptr> thrown(t);
    auto share = [&](std::size_t k) {
        // Integer division makes neighbouring shares meet exactly, without gap or overlap. For n =
        // 10 and t = 3 they are 0 to 3, 3 to 6 and 6 to 10, the end excluded.
        const std::size_t first = n * k / t, last = n * (k + 1) / t;
        try {
            // Made inside the try block, so a failure to allocate the scratch space is caught as
            // well.
            auto body = make_body();
            for (std::size_t i = first; i < last; ++i) {
                try {
                    body(i);
                } catch (const griv::Error& e) {
                    if (nan) {
                        // Blanking must write every output of point i, because the body may have
                        // thrown before writing any, and the fresh arrays hold no defined values.
                        blank(i);
                        continue;
                    }
                    // The reason is copied into a string of its own, since the caught exception is
                    // gone once the handler ends. The rest of this share is left unconverted,
                    // while the other shares run on to their own end or first failure.
                    failures[k] = {true, i, std::string(e.reason())};
                    return;
                }
            }
        } catch (...) {
            // An exception that left a thread's function would terminate the process, so it is
            // stored here and rethrown on the calling thread after the join.
            thrown[k] = std::current_exception();
        }
    };
    {
        // Held until the block ends. From here to the join neither the bodies nor the blank
        // callbacks may touch a Python object; they work on raw pointers fetched beforehand.
        py::gil_scoped_release release;
        std::vector<std::thread> helpers;
        helpers.reserve(t - 1);
        for (std::size_t k = 1; k < t; ++k) helpers.emplace_back(share, k);
        // The calling thread does the first share itself. With t = 1 no thread is started at all,
        // yet the GIL is still released.
        share(0);
        // All helpers must finish before this block ends: they use `share`, the two result vectors
        // and the caller's buffers by reference.
        for (std::thread& h : helpers) h.join();
    }
    // An exception other than griv::Error outranks a bad point and is not turned into NaN by
    // errors="nan".
    for (const std::exception_ptr& e : thrown)
        if (e) std::rethrow_exception(e);
    // Shares are in index order and each stops at its first bad point, so the first failed slot
    // holds the lowest bad index, whichever thread finished first.
    for (const Failure& f : failures)
        if (f.failed) return f;
    return {};
}

// ---------------------------------------------------------------------------
// Outputs

Doubles new_doubles(const Shape& shape) { return Doubles(shape); }

// A NumPy array of fixed-width unicode strings (dtype '<U{width}').
py::array new_strings(const Shape& shape, std::size_t width) {
    const py::dtype dt("<U" + std::to_string(width));
    return py::array(dt, shape);
}

// NumPy's unicode items are arrays of 32-bit code points, so the buffer can be written as such.
// The pointer is fetched while the GIL is held and is valid as long as the array lives.
std::uint32_t* chars_of(py::array& a) { return static_cast<std::uint32_t*>(a.mutable_data()); }

// Writes s into slot i of a '<U{width}' buffer (UCS-4, zero-padded).
void put_string(std::uint32_t* base, std::size_t i, std::size_t width, const std::string& s) {
    std::uint32_t* chars = base + i * width;
    std::size_t k = 0;
    // Text longer than the slot is cut at `width`. The cast through unsigned char keeps a char
    // with its high bit set from being sign-extended into a huge code point.
    for (; k < s.size() && k < width; ++k) chars[k] = static_cast<unsigned char>(s[k]);
    // The rest of the slot has to be cleared because a new array's memory is not zeroed; NumPy
    // drops trailing NULs on reading, so "" is a slot of zeros.
    for (; k < width; ++k) chars[k] = 0;
}

// A scalar call still converts through arrays, 0-d ones with a single element, and that element is
// unpacked here into Python floats.
py::object tuple_or_arrays(bool scalar, const Doubles& a, const Doubles& b, const Doubles& c) {
    if (scalar) return py::make_tuple(a.data()[0], b.data()[0], c.data()[0]);
    return py::make_tuple(a, b, c);
}

// ---------------------------------------------------------------------------
// The functions

py::list systems_list(const py::object& record) {
    py::list out;
    for (std::size_t k = 0; k < griv::systems().size(); ++k) {
        const griv::SystemInfo& i = griv::systems()[k];
        // A SystemId is the system's position in the catalogue, so the loop counter itself makes
        // the id. Elsewhere `id.index` is used to find a system's entry in a results vector.
        const griv::SystemId id{static_cast<std::uint16_t>(k)};
        // Zero stands for "no code" in the catalogue and becomes None for Python; the letter and
        // the second EPSG code below follow the same rule.
        py::object epsg = i.epsg ? py::object(py::int_(i.epsg)) : py::object(py::none());
        py::object letter =
            i.letter ? py::object(py::str(std::string(1, i.letter))) : py::object(py::none());
        py::object alias =
            i.epsg_alias ? py::object(py::int_(i.epsg_alias)) : py::object(py::none());
        // The arguments are positional and must keep the order of the field names given to
        // namedtuple in the module initialisation.
        out.append(record(py::str(std::string(i.key)), epsg, letter, py::str(std::string(griv::kind_name(i.kind))),
                          py::str(std::string(i.datum)), py::str(std::string(i.description)),
                          py::tuple(py::cast(column_names(id))), alias,
                          py::make_tuple(i.area.south, i.area.west, i.area.north, i.area.east)));
    }
    return out;
}

py::object convert(const std::string& source, const std::string& target, const py::object& c1,
                   const py::object& c2, const py::object& h, const std::string& errors,
                   const std::string& profile_name, const std::optional<int>& threads) {
    // Names and options are all checked before the coordinates are touched, so a wrong name is
    // reported first even if the arrays are faulty too.
    check_threads(threads);
    const griv::SystemId from = numeric_system(source, "source", "use from_mgrs");
    const griv::SystemId to = numeric_system(target, "target", "use to_mgrs");
    const bool nan = nan_on_error(errors);
    const griv::Profile profile = profile_named(profile_name);
    Points p = gather(c1, c2, h);
    const std::size_t n = p.size();
    Doubles o1 = new_doubles(p.shape), o2 = new_doubles(p.shape), o3 = new_doubles(p.shape);
    // Raw pointers are taken now because mutable_data works on the array object; the loop without
    // the GIL then writes only to these addresses, each point to its own index.
    double* r1 = o1.mutable_data();
    double* r2 = o2.mutable_data();
    double* r3 = o3.mutable_data();
    const Failure f = run(
        n, nan, threads,
        [&] {
            return [&](std::size_t i) {
                const griv::Coordinates c = griv::convert(from, p[i], to, profile);
                r1[i] = c.c1;
                r2[i] = c.c2;
                r3[i] = c.h;
            };
        },
        [&](std::size_t i) { r1[i] = r2[i] = r3[i] = NaN; });
    // On failure the partly filled arrays are dropped with the exception, so unconverted slots do
    // not reach the caller.
    raise_if(f, p.shape, p.scalar);
    return tuple_or_arrays(p.scalar, o1, o2, o3);
}

std::vector<griv::SystemId> targets_of(const std::optional<std::vector<std::string>>& targets) {
    std::vector<griv::SystemId> out;
    // No `targets` means the whole catalogue in index order, systems added by load_systems
    // included.
    if (!targets) {
        for (std::size_t i = 0; i < griv::systems().size(); ++i)
            out.push_back({static_cast<std::uint16_t>(i)});
        return out;
    }
    for (const std::string& t : *targets) out.push_back(griv_python::system_of(t));
    return griv::distinct_systems(out);
}

// One output column of the library's column model, with its array.
struct Column {
    // Exactly one of the two pointers below is set, and `chars` being null is what marks a numeric
    // column. Both are borrowed from arrays that the result dict keeps alive.
    griv::Column column;
    double* numbers = nullptr;
    std::uint32_t* chars = nullptr;
};

// The points of a numeric system (c1, c2, h broadcast), or the references of
// an MGRS system (c1 alone, into refs; the points then carry only the shape).
Points gather_points_or_refs(bool mgrs, const py::object& c1, const py::object& c2,
                             const py::object& h, Refs& refs) {
    // A missing c2 is how the caller says that c1 holds references, so both mismatches are
    // refused: a c2 that would be ignored, and a numeric system lacking its second coordinate.
    if (mgrs && !c2.is_none())
        throw py::value_error("from an MGRS system give only the references (c1); leave c2 out");
    if (!mgrs && c2.is_none())
        throw py::value_error("c2 is needed unless the system is an MGRS system");
    if (!mgrs) return gather(c1, c2, h);
    refs = gather_refs(c1, &h);
    // Only the shape is filled in; there are no coordinates behind it. For an MGRS system the
    // caller must read `refs` and must not index these points.
    Points p;
    p.shape = refs.shape;
    p.scalar = refs.scalar;
    return p;
}

py::dict convert_all(const std::string& source, const py::object& c1, const py::object& c2,
                     const py::object& h, const std::optional<std::vector<std::string>>& targets,
                     int mgrs_digits, const std::string& errors, const std::string& profile_name,
                     const std::optional<int>& threads, const py::object& geoid_arg,
                     const std::string& height) {
    check_threads(threads);
    const griv::SystemId from = griv_python::system_of(source);
    const griv::Profile profile = profile_named(profile_name);
    const bool from_mgrs = griv::info(from).kind == griv::Kind::Mgrs;
    if (height != "ellipsoidal" && height != "orthometric")
        throw py::value_error("height must be \"ellipsoidal\" or \"orthometric\", not \"" + height +
                              "\"");
    // The height option matters only together with a geoid, so asking for "orthometric" without
    // one is an error and not silently ignored.
    const bool orthometric_in = height == "orthometric";
    const std::shared_ptr<const griv::Geoid> geoid = geoid_argument(geoid_arg);
    if (orthometric_in && !geoid) throw py::value_error("height=\"orthometric\" needs a geoid");
    if (geoid && from_mgrs)
        throw py::value_error("a geoid takes no MGRS source: convert to its datum's system first");
    if (geoid && profile != griv::Profile::Exact)
        throw py::value_error("a geoid works on the exact profile, not the classic one");
    // This list drives both the columns and, when targets are named, the systems that get
    // computed. The two must stay the same, or a column would read a result that was not filled.
    const std::vector<griv::SystemId> wanted = targets_of(targets);
    check_digits(mgrs_digits);
    const bool nan = nan_on_error(errors);
    Refs refs;
    const Points p = gather_points_or_refs(from_mgrs, c1, c2, h, refs);
    const std::size_t n = count_of(p.shape);
    // Five characters for zone, band and square letters, then the digits of both coordinates: 15
    // at 5 digits, as in "33TUJ4172336061", and 7 at 1 digit. The check of mgrs_digits above has
    // to come first.
    const std::size_t width = 5 + 2 * static_cast<std::size_t>(mgrs_digits);

    py::dict out;
    std::vector<Column> columns;
    // The arrays are created in column order, and a Python dict keeps insertion order, which gives
    // the result its documented column order.
    for (griv::Column& c : griv::columns_of(wanted, geoid != nullptr)) {
        Column col{std::move(c)};
        if (col.column.value == griv::Column::Value::Mgrs) {
            py::array a = new_strings(p.shape, width);
            col.chars = chars_of(a);
            // The dict holds the only lasting reference to the array whose buffer the column
            // points into. Column names must therefore be distinct: a second entry under one name
            // would free the first array while its pointer is still in use.
            out[py::str(col.column.name)] = a;
        } else {
            Doubles a = new_doubles(p.shape);
            col.numbers = a.mutable_data();
            out[py::str(col.column.name)] = a;
        }
        columns.push_back(std::move(col));
    }

    const griv::SystemId mgrs_from = from;
    const Failure f = run(
        n, nan, threads,
        [&] {
            // `results` belongs to the body, so each thread has its own, and it is reused from
            // point to point to avoid an allocation each time. It has one entry per catalogue
            // system because it is indexed by system, not by column.
            return [&, results = std::vector<griv::Result>(griv::systems().size())](
                       std::size_t i) mutable {
                if (from_mgrs) {
                    // Thrown from inside the loop so that a malformed reference is treated like
                    // any other bad point: named by index, or blanked with errors="nan".
                    if (refs.unusable[i]) throw griv::Error(refs.unusable[i]);
                    // With references as source the whole results vector is filled even when
                    // `targets` names a few systems; the columns then pick out what was asked for.
                    griv::convert_all(refs.at[i], mgrs_from, results, mgrs_digits, profile,
                                      refs.h[i]);
                } else {
                    // A copy, since the geoid step may replace the height before the conversion.
                    griv::Coordinates q = p[i];
#ifdef GRIV_HAVE_PROJ
                    // With a geoid: the height made ellipsoidal (height=
                    // "orthometric"), and the point's height above the geoid.
                    double above = NaN;
                    if (geoid) {
                        const std::optional<double> v =
                            orthometric_in ? geoid->ellipsoidal(from, q) : geoid->orthometric(from, q);
                        if (!v) throw griv::Error("griv: outside the geoid " + geoid->path());
                        // The given height must be saved before the next line overwrites it. Where
                        // the geoid lies 48 m above the ellipsoid, an orthometric 100 gives v =
                        // 148, above = 100 and q.h = 148; an ellipsoidal 148 gives v = 100, above
                        // = 100 and q.h stays 148.
                        above = orthometric_in ? q.h : *v;
                        if (orthometric_in) q.h = *v;
                    }
#endif
                    if (targets) {
                        // Only the datums the named systems need: the same bits.
                        griv::convert_some(from, q, wanted, results, mgrs_digits, profile);
                    } else {
                        griv::convert_all(from, q, results, mgrs_digits, profile);
                    }
#ifdef GRIV_HAVE_PROJ
                    // Done after the conversion, which fills the entries. The height above the
                    // geoid belongs to the physical point, so every wanted system receives the
                    // same number.
                    if (geoid)
                        for (griv::SystemId id : wanted) results[id.index].orthometric = above;
#endif
                }
                // Entries of systems that were not asked for may still hold values from an earlier
                // point, which does no harm because the columns come from `wanted` alone.
                for (Column& c : columns) {
                    const griv::Result& r = results[c.column.system.index];
                    if (c.chars)
                        put_string(c.chars, i, width, r.mgrs);
                    else
                        c.numbers[i] = griv::value_of(r, c.column.value);
                }
            };
        },
        [&](std::size_t i) {
            // A bad point is blanked across all columns, so a row of the resulting table is either
            // fully converted or fully empty.
            for (Column& c : columns) {
                if (c.chars)
                    put_string(c.chars, i, width, "");
                else
                    c.numbers[i] = NaN;
            }
        });
    raise_if(f, p.shape, p.scalar);
    return out;
}

py::object to_mgrs(const std::string& source, const py::object& c1, const py::object& c2,
                   int digits, const std::string& datum, const py::object& h,
                   const std::string& errors, const std::string& profile_name,
                   const std::optional<int>& threads) {
    check_threads(threads);
    const griv::Profile profile = profile_named(profile_name);
    // The source must be numeric, as gather reads numbers only; the datum of the references is a
    // separate argument and need not be the source's own.
    const griv::SystemId from =
        numeric_system(source, "source", "MGRS to MGRS is not a conversion");
    const griv::SystemId sys = mgrs_system(datum);
    check_digits(digits);
    const bool nan = nan_on_error(errors);
    Points p = gather(c1, c2, h);
    const std::size_t n = p.size();
    const std::size_t width = 5 + 2 * static_cast<std::size_t>(digits);
    py::array out = new_strings(p.shape, width);
    std::uint32_t* chars = chars_of(out);
    const Failure f = run(
        n, nan, threads,
        [&] {
            return [&](std::size_t i) {
                // Each call writes a whole slot of `width` characters, so threads working on
                // different points do not overlap.
                put_string(chars, i, width, griv::to_mgrs(from, p[i], sys, digits, profile));
            };
        },
        [&](std::size_t i) { put_string(chars, i, width, ""); });
    raise_if(f, p.shape, p.scalar);
    // item() turns the 0-d string array into an ordinary Python str.
    if (p.scalar) return py::str(out.attr("item")());
    return out;
}

py::object from_mgrs(const py::object& refs_in, const std::string& target, const std::string& datum,
                     const std::string& errors, const std::string& profile_name,
                     const std::optional<int>& threads) {
    check_threads(threads);
    const griv::Profile profile = profile_named(profile_name);
    const griv::SystemId to = numeric_system(target, "target", "use to_mgrs");
    const griv::SystemId sys = mgrs_system(datum);
    // The numeric system on which the references of this datum decode; the corner comes out in it
    // and is converted onward from there.
    const griv::SystemId geo = griv::mgrs_datum_system(sys);
    const bool nan = nan_on_error(errors);
    const Refs refs = gather_refs(refs_in);
    const std::size_t n = refs.at.size();
    Doubles o1 = new_doubles(refs.shape), o2 = new_doubles(refs.shape),
            o3 = new_doubles(refs.shape);
    double* r1 = o1.mutable_data();
    double* r2 = o2.mutable_data();
    double* r3 = o3.mutable_data();
    const Failure f = run(
        n, nan, threads,
        [&] {
            return [&](std::size_t i) {
                if (refs.unusable[i]) throw griv::Error(refs.unusable[i]);
                const griv::Coordinates corner = griv::from_mgrs(refs.at[i], sys, profile);
                // When the target is that very system the corner is returned as decoded, without a
                // further conversion that could disturb its last digits.
                const griv::Coordinates c =
                    to == geo ? corner : griv::convert(geo, corner, to, profile);
                r1[i] = c.c1;
                r2[i] = c.c2;
                r3[i] = c.h;
            };
        },
        [&](std::size_t i) { r1[i] = r2[i] = r3[i] = NaN; });
    raise_if(f, refs.shape, refs.scalar);
    return tuple_or_arrays(refs.scalar, o1, o2, o3);
}

py::object in_area(const std::string& system, const py::object& c1, const py::object& c2,
                   const py::object& h) {
    const griv::SystemId id = griv_python::system_of(system);
    const bool mgrs = griv::info(id).kind == griv::Kind::Mgrs;
    Refs refs;
    const Points p = gather_points_or_refs(mgrs, c1, c2, h, refs);
    const std::size_t n = count_of(p.shape);
    py::array_t<bool> out(p.shape);
    bool* r = out.mutable_data();
    // For references the test runs on the datum's numeric system, because it needs coordinates;
    // for any other system it runs on the system itself.
    const griv::SystemId geo = mgrs ? griv::mgrs_datum_system(id) : id;
    // One share on the calling thread, with errors always raised. The blank callback is there
    // because run requires one and is not called when `nan` is false.
    const Failure f = run(
        n, false, 1,
        [&] {
            return [&](std::size_t i) {
                if (mgrs && refs.unusable[i]) throw griv::Error(refs.unusable[i]);
                // A reference is judged by the single point that from_mgrs decodes it to, the
                // corner of its square, and not by the square as a whole.
                r[i] = mgrs ? griv::in_area(geo, griv::from_mgrs(refs.at[i], id))
                            : griv::in_area(id, p[i]);
            };
        },
        [&](std::size_t i) { r[i] = false; });
    raise_if(f, p.shape, p.scalar);
    if (p.scalar) return py::bool_(r[0]);
    return out;
}

}  // namespace

// Declared at global scope on purpose: inside the unnamed namespace above it would name a
// different function, local to this source file, and would not link to the definition.
void bind_crs(py::module_& m);  // crs_module.cpp

PYBIND11_MODULE(_griv, m) {
    bind_crs(m);
    m.doc() = R"(Survey points between the reference systems of central Italy.

Systems are named by key ("utm33-wgs84"), by "EPSG:nnnn" where EPSG has the
system, or by the dialogue's menu letter ("A" is roma40-mm), case-insensitive;
griv.systems() lists them. Coordinates follow each system's own order and units:
  geographic  c1 latitude, c2 longitude (decimal degrees), h height (m);
              roma40-mm counts longitude from Monte Mario, the bessel-*
              systems from their own origin meridians, the others from Greenwich
  grid        c1 easting, c2 northing (m, false easting included), h (m)
  cadastral   c1 X (northward), c2 Y (eastward) of the origin (m), h (m)
  mgrs        text: see to_mgrs / from_mgrs
h is always the height on the system's own datum. Numbers may be scalars or
array-likes combined by NumPy's broadcasting rules; arrays are converted in C++
with the GIL released.

Bad values (non-finite numbers, latitude beyond 90 degrees, unusable MGRS
references) raise ValueError naming the index, unless errors="nan" is given:
then that position holds NaN (or "" for MGRS text) and the rest is converted.)";

    m.attr("__version__") = std::string(griv::version());

    // The record class is built once, at import, so all systems() calls return instances of the
    // same type.
    const py::object namedtuple = py::module_::import("collections").attr("namedtuple");
    const py::object record = namedtuple(
        "System",
        py::make_tuple("key", "epsg", "letter", "kind", "datum", "description", "columns",
                       "epsg_alias", "area"));
    // Pickle stores a class by module and name, so this makes the records resolve as griv.System
    // and not under a module guessed from the calling frame.
    record.attr("__module__") = "griv";
    record.attr("__doc__") =
        "A reference system of the catalogue: key, epsg (int or None), letter (menu letter or "
        "None), "
        "kind ('geographic', 'grid', 'cadastral' or 'mgrs'), datum (key of its datum), "
        "description, "
        "columns (the names of its convert_all columns), epsg_alias (a second EPSG code or None), "
        "area (south, west, north, east: its area of use in degrees, longitudes from Greenwich).";
    m.attr("System") = record;

    // The lambda keeps its own reference to the record class. The list is rebuilt from the
    // catalogue on every call, so it shows systems added later by load_systems.
    m.def(
        "systems", [record]() { return systems_list(record); },
        R"(The catalogue in its fixed order: one System record per reference system with
key, epsg (int or None), letter (the dialogue's menu letter or None), kind
("geographic", "grid", "cadastral" or "mgrs"), datum (key of its datum),
description and columns (the names of its convert_all columns, e.g.
("utm33-wgs84_e", "utm33-wgs84_n", "utm33-wgs84_conv", "utm33-wgs84_k")).)");

    // The py::arg entries are matched to the C++ parameters by position, so the two lists must be
    // changed together. Everything after kw_only has to be passed by name, and None for `threads`
    // arrives as an empty optional.
    m.def("convert", &convert, py::arg("source"), py::arg("target"), py::arg("c1"), py::arg("c2"),
          py::arg("h") = 0.0, py::arg("errors") = "raise", py::kw_only(),
          py::arg("profile") = "exact", py::arg("threads") = py::none(),
          R"(Converts points from system `source` to system `target` (names as in
griv.systems(): key, "EPSG:nnnn" or menu letter; neither may be an MGRS system).

c1, c2, h: the coordinates in the source's own order and units (geographic:
latitude, longitude in decimal degrees, height in m; grid: easting, northing;
cadastral: X, Y). Scalars give a tuple (c1, c2, h) of floats; array-likes are
broadcast together by NumPy's rules and give a tuple of three float64 arrays of
the broadcast shape, in the target's order and units.

errors: "raise" (ValueError naming the index of the first bad point) or "nan"
(NaN at bad points, the rest converted). An unknown system name raises
ValueError listing the valid keys.
profile: "exact" (default: projections within nanometres, round trips that
close) or "classic" (the dialogue's closed formulas and shift sets, bit for bit).
A NaN height means none: the horizontal conversion uses 0 and h comes back NaN.
threads: how many threads share a large array (None: every processor, or
GRIV_THREADS when set; 1 keeps the work on the calling thread, as a Dask
worker with one thread per worker wants). Arrays under 32768 points stay on
one thread; the numbers are the same whatever the count.

>>> import numpy as np, griv
>>> e, n, h = griv.convert("wgs84", "utm33-wgs84", [41.902782, 43.769562], [12.496366, 11.255814])
>>> np.round(e, 3).tolist(), np.round(n, 3).tolist(), h.tolist()
([292332.434, 198644.351], [4642013.584, 4853095.551], [0.0, 0.0])
>>> [round(v, 3) for v in griv.convert("roma40", "gb-west", 43.5, 11.25, float("nan"))]
[1681910.643, 4818888.161, nan])");

    // c2 defaults to None and not to a number, because None is what gather_points_or_refs uses to
    // tell references from coordinates.
    m.def("convert_all", &convert_all, py::arg("source"), py::arg("c1"), py::arg("c2") = py::none(),
          py::arg("h") = 0.0, py::arg("targets") = py::none(),
          py::arg("mgrs_digits") = griv::MGRS_DIGITS_MAX, py::arg("errors") = "raise",
          py::kw_only(), py::arg("profile") = "exact", py::arg("threads") = py::none(),
          py::arg("geoid") = py::none(), py::arg("height") = "ellipsoidal",
          R"(Converts points into every system at once (or only those named in `targets`)
and returns a dict of NumPy arrays of the broadcast shape keyed by column name,
in catalogue order (or the order of `targets`):
  geographic  <key>_lat, <key>_lon, <key>_h        (decimal degrees, m)
  grid        <key>_e, <key>_n, <key>_h, <key>_conv, <key>_k (m, m, m,
              meridian convergence in decimal degrees, point scale factor)
  cadastral   <key>_x, <key>_y, <key>_h             (m)
  mgrs        <key>  (str array; "" outside the MGRS zones 31-60, bands N-W)
so pandas.DataFrame(griv.convert_all(...)) is a table of every system (scalar
inputs give 0-d arrays: pass lists or 1-d arrays for a DataFrame).

source: a system name. c1, c2, h: coordinates in the source's order and units
(see convert); scalars and arrays broadcast by NumPy's rules. When `source` is
an MGRS system, c1 holds the references (str or array of str) and c2 is left
out: every system then holds the south-west corner of each square, h (broadcast
with the references) its height on the references' datum, NaN for none.
mgrs_digits: digits per coordinate of the MGRS references, 1 (10 km) to 5 (1 m).
errors: "raise" or "nan" (NaN and "" at bad points), as in convert.
profile: "exact" or "classic", as in convert.
threads: as in convert.
geoid: a griv.Geoid, a model's path or "egm96" (built with PROJ): every system
but MGRS also gets <key>_H, the height above the geoid (m), after <key>_h; a
point outside the model raises ValueError "outside the geoid FILE" (NaN with
errors="nan"). Exact profile, no MGRS source.
height: "ellipsoidal" (h is on the source's datum) or "orthometric" (h is
above the geoid: made ellipsoidal before the conversion; needs geoid).)");

    // `h` is keyword-only here, unlike in convert: the fourth positional argument is `digits`, and
    // a height given by position would be taken for a digit count.
    m.def("to_mgrs", &to_mgrs, py::arg("source"), py::arg("c1"), py::arg("c2"),
          py::arg("digits") = griv::MGRS_DIGITS_MAX, py::arg("datum") = "wgs84", py::kw_only(),
          py::arg("h") = 0.0, py::arg("errors") = "raise", py::arg("profile") = "exact",
          py::arg("threads") = py::none(),
          R"(The MGRS references of points given in system `source` (c1, c2, h in its order
and units, broadcast by NumPy's rules): a str for scalars, else an array of str
of the broadcast shape, e.g. "33TUJ4172336061" at 5 digits.

digits: digits per coordinate, 1 (10 km) to 5 (1 m); the reference names the
square holding the point (truncated, not rounded).
datum: "wgs84" (UTM on WGS84) or "ed50" (UTM on ED50).
errors: "raise" (ValueError naming the index of a bad point or of a point
outside zones 31-60, bands N-W) or "nan" ("" there, the rest converted).
profile: "exact" (the exact UTM: a decoded corner keeps its square through any
round trip) or "classic" (the dialogue's formulas).
threads: as in convert.)");

    m.def("from_mgrs", &from_mgrs, py::arg("refs"), py::arg("target"), py::arg("datum") = "wgs84",
          py::kw_only(), py::arg("errors") = "raise", py::arg("profile") = "exact",
          py::arg("threads") = py::none(),
          R"(The south-west corner of the square each MGRS reference names, in system
`target` (any system but MGRS), as (c1, c2, h) in the target's order and units:
floats for one str, float64 arrays of the shape of `refs` for an array of str.
References carry 1 to 5 digits per coordinate; blanks and lower-case letters are
accepted. The corner has height 0 on the reference's datum.

datum: "wgs84" or "ed50", the datum of the references.
errors: "raise" (ValueError naming the index of an unusable reference) or
"nan" (NaN there, the rest converted).
profile: "exact" (the corner computed on the exact UTM of its zone) or
"classic" (the dialogue's formulas).
threads: as in convert.)");

    // Other functions hold catalogue indexes and run without the GIL, so the GIL does not keep
    // this call apart from a conversion in progress; the ordering is left to the caller.
    m.def(
        "load_systems", [](const std::string& path) { griv::load_systems(path); }, py::arg("path"),
        R"(Add the user-defined systems of a JSON systems file (the format: README,
"User-defined systems") to the catalogue: systems(), convert and every other
call then know them. A later call replaces the systems an earlier one added.
All or nothing: a fault raises ValueError "FILE:LINE: reason" and leaves the
catalogue as it was. Call it before converting, not while other threads
convert.)");

    // The number returned is the system's position in the list that systems() gives, as both
    // follow the catalogue index.
    m.def(
        "_find", [](const std::string& name) { return griv_python::system_of(name).index; },
        py::arg("name"),
        "The catalogue index of a system named by key, \"EPSG:nnnn\" or menu letter; "
        "ValueError listing the valid keys when none matches.");

    // There is no `errors` option: a bad value cannot be expressed in a bool array the way NaN can
    // in a float one, so it always raises.
    m.def("in_area", &in_area, py::arg("system"), py::arg("c1"), py::arg("c2") = py::none(),
          py::arg("h") = 0.0,
          R"(Whether points of `system` (c1, c2, h in its order and units, broadcast by
NumPy's rules; for an MGRS system c1 holds the references, c2 left out) lie in
the system's area of use (System.area): a bool for scalars, else a bool array
of the broadcast shape. Bad values raise ValueError naming the index.)");
    bind_datum_grid(m);
    bind_geoid(m);
    bind_fit(m);
    bind_intake(m);
}
