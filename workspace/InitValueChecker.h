#pragma once
// Tests an initial-value text against a data type before a declaration is
// written: unsigned decimal integers within the type's range, a plain real
// number, TRUE or FALSE, or a duration literal. An empty text is valid for
// every type it knows; a type it does not know is never valid.

#include <string>

namespace plc {

class CInitValueChecker {
public:
    explicit CInitValueChecker(std::string value) : m_strValue(std::move(value)) {}
    virtual ~CInitValueChecker() = default;

    void SetType(std::string type) { m_strType = std::move(type); }
    bool Check() const;

private:
    std::string m_strValue;
    std::string m_strType;
};

}  // namespace plc
