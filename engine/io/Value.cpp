/*
 * Implements the conversions, copies and comparison behind Value. The type tag decides which
 * payload field counts, so the reads switch on it and fall back to 0, false or empty when the held
 * type has no sensible conversion. Text turns into numbers through one parser, whose failures all
 * read as 0. Vectors and maps sit behind owning pointers: a copy duplicates the whole tree, a move
 * only hands the pointers over.
 */
#include "engine/io/Value.h"

#include <strings.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace eng {

const Value Value::Null;

namespace {

// One empty vector lives for the whole program, so asValueVector can return a reference even when
// there is nothing to refer to.
const ValueVector& emptyVector() {
    static const ValueVector empty;
    return empty;
}

const ValueMap& emptyMap() {
    static const ValueMap empty;
    return empty;
}

// Reads the number at the start of the text and ignores what follows, so "12px" gives 12. No
// digits at all, a result out of range, and the words "inf" and "nan", which strtod accepts, all
// give 0.
double parseNumber(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(begin, &end);
    if (end == begin || errno == ERANGE || !std::isfinite(v)) return 0.0;
    return v;
}

// Casting a double outside int's range is undefined, so the limits are tested before the cast: 3e9
// gives 2147483647, -2.9 gives -2. NaN is the one value unequal to itself and gives 0.
int clampToInt(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(v);  // drops the fraction, like the tiled-map loader does
}

// Whole numbers below 1e15 print without point or exponent (3.0 gives "3"); the others take
// to_chars' shortest text that reads back as the same double.
std::string formatDouble(double v) {
    if (v == std::floor(v) && std::fabs(v) < 1e15) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.0f", v);
        return buf;
    }
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

}  // namespace

Value::Value(ValueVector v) : type_(Type::VECTOR), vector_(std::make_unique<ValueVector>(std::move(v))) {}
Value::Value(ValueMap v) : type_(Type::MAP), map_(std::make_unique<ValueMap>(std::move(v))) {}

Value::Value(const Value& o) {
    copyFrom(o);
}

Value::Value(Value&& o) noexcept
    : type_(o.type_),
      int_(o.int_),
      float_(o.float_),
      bool_(o.bool_),
      string_(std::move(o.string_)),
      vector_(std::move(o.vector_)),
      map_(std::move(o.map_)) {
    // The source becomes a null value; its leftover numbers do no harm because reads go by the
    // tag.
    o.type_ = Type::NONE;
}

Value& Value::operator=(const Value& o) {
    if (this != &o) {
        // Copying into a temporary first keeps the old content intact if an allocation throws, and
        // lets a value be assigned from an element inside itself.
        Value copy(o);
        *this = std::move(copy);
    }
    return *this;
}

Value& Value::operator=(Value&& o) noexcept {
    if (this != &o) {
        type_ = o.type_;
        int_ = o.int_;
        float_ = o.float_;
        bool_ = o.bool_;
        string_ = std::move(o.string_);
        vector_ = std::move(o.vector_);
        map_ = std::move(o.map_);
        o.type_ = Type::NONE;
    }
    return *this;
}

Value::~Value() = default;

void Value::copyFrom(const Value& o) {
    type_ = o.type_;
    int_ = o.int_;
    float_ = o.float_;
    bool_ = o.bool_;
    string_ = o.string_;
    vector_ = o.vector_ ? std::make_unique<ValueVector>(*o.vector_) : nullptr;
    map_ = o.map_ ? std::make_unique<ValueMap>(*o.map_) : nullptr;
}

int Value::asInt() const {
    switch (type_) {
        case Type::INTEGER:
            return int_;
        case Type::FLOAT:
            return clampToInt(float_);
        case Type::BOOLEAN:
            return bool_ ? 1 : 0;
        case Type::STRING:
            return clampToInt(parseNumber(string_));
        default:
            return 0;
    }
}

double Value::asDouble() const {
    switch (type_) {
        case Type::INTEGER:
            return int_;
        case Type::FLOAT:
            return float_;
        case Type::BOOLEAN:
            return bool_ ? 1.0 : 0.0;
        case Type::STRING:
            return parseNumber(string_);
        default:
            return 0.0;
    }
}

float Value::asFloat() const {
    return static_cast<float>(asDouble());
}

bool Value::asBool() const {
    switch (type_) {
        case Type::BOOLEAN:
            return bool_;
        case Type::INTEGER:
            return int_ != 0;
        case Type::FLOAT:
            return float_ != 0.0;
        case Type::STRING:
            return strcasecmp(string_.c_str(), "true") == 0 || strcasecmp(string_.c_str(), "yes") == 0 ||
                   parseNumber(string_) != 0.0;
        default:
            return false;
    }
}

std::string Value::asString() const {
    switch (type_) {
        case Type::STRING:
            return string_;
        case Type::INTEGER:
            return std::to_string(int_);
        case Type::FLOAT:
            return formatDouble(float_);
        case Type::BOOLEAN:
            return bool_ ? "true" : "false";
        default:
            return {};
    }
}

const ValueVector& Value::asValueVector() const {
    return type_ == Type::VECTOR && vector_ ? *vector_ : emptyVector();
}

const ValueMap& Value::asValueMap() const {
    return type_ == Type::MAP && map_ ? *map_ : emptyMap();
}

// Types must match before contents are compared: integer 1 and float 1.0 are unequal, though both
// read as 1.
bool Value::operator==(const Value& o) const {
    if (type_ != o.type_) return false;
    switch (type_) {
        case Type::NONE:
            return true;
        case Type::INTEGER:
            return int_ == o.int_;
        case Type::FLOAT:
            return float_ == o.float_;
        case Type::BOOLEAN:
            return bool_ == o.bool_;
        case Type::STRING:
            return string_ == o.string_;
        case Type::VECTOR:
            return asValueVector() == o.asValueVector();
        case Type::MAP:
            return asValueMap() == o.asValueMap();
    }
    return false;
}

const Value& valueForKey(const ValueMap& map, const std::string& key) {
    auto it = map.find(key);
    return it == map.end() ? Value::Null : it->second;
}

}  // namespace eng
