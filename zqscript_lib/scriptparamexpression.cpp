#include "zqscript_lib/scriptparamexpression.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptparamvar.h"

namespace zq {

namespace {

std::string trimmed(const char* text)
{
    std::string s(text ? text : "");
    const size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    const size_t last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Decimal, hexadecimal ("0x") and float literals, with an optional sign.
CScriptParam* makeLiteral(const std::string& text)
{
    size_t start = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (start >= text.size())
        return nullptr;
    const bool negative = text[0] == '-';
    if (text.size() > start + 2 && text[start] == '0' && (text[start + 1] == 'x' || text[start + 1] == 'X')) {
        uint32_t value = 0;
        for (size_t i = start + 2; i < text.size(); ++i) {
            const char c = text[i];
            int digit;
            if (isDigit(c))
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                return nullptr;
            value = value * 16 + static_cast<uint32_t>(digit);
        }
        return new CScriptParamValue(static_cast<int32_t>(negative ? 0u - value : value));
    }
    bool point = false;
    for (size_t i = start; i < text.size(); ++i) {
        if (text[i] == '.' && !point) {
            point = true;
            continue;
        }
        if (!isDigit(text[i]))
            return nullptr;
    }
    if (!isDigit(text[start]) && !(point && text.size() > start + 1))
        return nullptr;
    if (point)
        return new CScriptParamValue(strtof(text.c_str(), nullptr));
    const long long value = strtoll(text.c_str(), nullptr, 10);
    return new CScriptParamValue(static_cast<int32_t>(static_cast<uint32_t>(value)));
}

}  // namespace

CScriptParamExpression::~CScriptParamExpression()
{
    for (CScriptParam* operand : operands)
        delete operand;
}

CScriptParamExpression* CScriptParamExpression::compile(const char* text, CScript* script, CScriptVars* scope)
{
    auto* expression = new CScriptParamExpression();
    std::string error;
    CScriptParam* operand = scriptMakeParam(text, error, script, scope, false);
    if (!operand) {
        expression->setError("expression '%s' not valid...", text ? text : "");
        return expression;
    }
    expression->operands.push_back(operand);
    if (operand->isFloat())
        expression->flags |= EF_FLOAT | EF_FLOATMATH;
    expression->flags |= EF_COMPILED;
    expression->setSourceText(text);
    return expression;
}

int32_t CScriptParamExpression::getValue()
{
    if (flags & EF_FLOATMATH)
        return scriptFloatToInt(getFloatValue());
    if (hasCached)
        return cached.i;
    int32_t value = operands.empty() ? 0 : operands[0]->getValue();
    if (flags & EF_BITNOT)
        value = ~value;
    if (flags & EF_NOT)
        value = value ? 0 : 1;
    cv_setLong(value);
    return value;
}

float CScriptParamExpression::getFloatValue()
{
    if (hasCached)
        return cached.f;
    float value = operands.empty() ? 0.0f : operands[0]->getFloatValue();
    if (flags & EF_NOT)
        value = value == 0.0f ? 1.0f : 0.0f;
    cv_setFloat(value);
    return value;
}

bool CScriptParamExpression::resolve(CScriptLabels* labels)
{
    bool ok = true;
    for (CScriptParam* operand : operands)
        ok = operand->resolve(labels) && ok;
    return ok;
}

void CScriptParamExpression::visit(Visitor visitor, void* context)
{
    visitor(this, context);
    for (CScriptParam* operand : operands)
        operand->visit(visitor, context);
}

void CScriptParamExpression::reset()
{
    hasCached = false;
    for (CScriptParam* operand : operands)
        operand->reset();
}

CScriptParam* scriptMakeParam(const char* text, std::string& error, CScript* script, CScriptVars* scope, bool)
{
    error.clear();
    std::string operandText = trimmed(text);
    if (operandText.empty())
        return nullptr;
    if (CScriptParam* literal = makeLiteral(operandText)) {
        literal->setSourceText(operandText.c_str());
        return literal;
    }
    if (operandText.size() >= 2 && operandText.front() == '"' && operandText.back() == '"') {
        auto* param = new CScriptParamString(operandText.substr(1, operandText.size() - 2).c_str(), true);
        param->setSourceText(operandText.c_str());
        return param;
    }
    if (script) {
        if (const CScriptDefineRow* define = script->defines.find(operandText.c_str())) {
            const std::string value = define->value.text();
            if (CScriptParam* literal = makeLiteral(value)) {
                literal->setSourceText(operandText.c_str());
                return literal;
            }
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                auto* param = new CScriptParamString(value.substr(1, value.size() - 2).c_str(), true);
                param->setSourceText(operandText.c_str());
                return param;
            }
            operandText = value;
        }
    }
    auto* var = new CScriptParamVar();
    if (var->compile(operandText.c_str(), scope, script))
        return var;
    delete var;
    if (script) {
        const int32_t line = script->labels.find(operandText.c_str(), 0);
        if (line != SCRIPT_NONE) {
            auto* label = new CScriptParamLabel(line);
            label->setSourceText(operandText.c_str());
            return label;
        }
    }
    return nullptr;
}

}  // namespace zq
