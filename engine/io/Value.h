// A small dynamic value: what tiled-map objects, property lists and scene files hand to the
// game. Reads never fail: asking a value for a type it does not hold converts where that makes
// sense (numbers <-> text, bool <-> number) and gives 0 / false / empty otherwise.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace eng {

class Value;
using ValueVector = std::vector<Value>;
using ValueMap = std::unordered_map<std::string, Value>;

class Value {
public:
    enum class Type { NONE, INTEGER, FLOAT, BOOLEAN, STRING, VECTOR, MAP };

    Value() = default;
    Value(int v) : type_(Type::INTEGER), int_(v) {}
    Value(float v) : type_(Type::FLOAT), float_(v) {}
    Value(double v) : type_(Type::FLOAT), float_(v) {}
    Value(bool v) : type_(Type::BOOLEAN), bool_(v) {}
    Value(const char* v) : type_(Type::STRING), string_(v ? v : "") {}
    Value(std::string v) : type_(Type::STRING), string_(std::move(v)) {}
    Value(ValueVector v);
    Value(ValueMap v);

    Value(const Value& o);
    Value(Value&& o) noexcept;
    Value& operator=(const Value& o);
    Value& operator=(Value&& o) noexcept;
    ~Value();

    Type getType() const { return type_; }
    bool isNull() const { return type_ == Type::NONE; }

    // Text is parsed as a number ("12" -> 12, "2.5" -> 2 for asInt); unparsable text reads 0.
    int asInt() const;
    float asFloat() const;
    double asDouble() const;
    // "true"/"1"/"yes" (any case) are true; numbers are true when not 0.
    bool asBool() const;
    // Numbers print in their shortest exact form (1, 2.5); vectors and maps read empty.
    std::string asString() const;
    // The held vector or map, or a shared empty one.
    const ValueVector& asValueVector() const;
    const ValueMap& asValueMap() const;

    bool operator==(const Value& o) const;
    bool operator!=(const Value& o) const { return !(*this == o); }

    static const Value Null;

private:
    void copyFrom(const Value& o);

    Type type_ = Type::NONE;
    int int_ = 0;
    double float_ = 0.0;
    bool bool_ = false;
    std::string string_;
    std::unique_ptr<ValueVector> vector_;
    std::unique_ptr<ValueMap> map_;
};

// The value under key, or Value::Null when the key is absent (so a missing key reads as 0,
// false or empty text without inserting anything).
const Value& valueForKey(const ValueMap& map, const std::string& key);

}  // namespace eng
