#pragma once
// The answer of a native request handler: none, an integer, a float, a point pair, a colour or an
// interface command. The request gateway reads it by the kind its request code expects.

#include "commands/input/interfacecommands.h"

#include <cstdint>

namespace zq {

class RequestAnswer {
public:
    enum class Kind : uint8_t { None, Integer, Float, PointPair, Colour, Command };

    RequestAnswer() = default;
    static RequestAnswer none() { return {}; }
    static RequestAnswer integer(int32_t value) { return RequestAnswer(Kind::Integer, value); }
    static RequestAnswer real(float value)
    {
        RequestAnswer a(Kind::Float, 0);
        a.m_float = value;
        return a;
    }
    static RequestAnswer pointPair(int16_t x, int16_t y)
    {
        RequestAnswer a(Kind::PointPair, 0);
        a.m_x = x;
        a.m_y = y;
        return a;
    }
    static RequestAnswer colour(uint32_t argb) { return RequestAnswer(Kind::Colour, int32_t(argb)); }
    static RequestAnswer command(InterfaceCommand* handler)
    {
        RequestAnswer a(Kind::Command, 0);
        a.m_command = handler;
        return a;
    }

    Kind kind() const { return m_kind; }
    bool isNone() const { return m_kind == Kind::None; }
    // The integer of an integer or colour answer (a float answer truncated); 0 for the others.
    int32_t asInteger() const
    {
        switch (m_kind) {
        case Kind::Integer:
        case Kind::Colour:
            return m_integer;
        case Kind::Float:
            return int32_t(m_float);
        default:
            return 0;
        }
    }
    // The float of a float answer (an integer answer converted); 0 for the others.
    float asFloat() const
    {
        if (m_kind == Kind::Float)
            return m_float;
        return m_kind == Kind::Integer ? float(m_integer) : 0.0f;
    }
    // The point pair; false (and (0, 0)) for any other answer.
    bool asPointPair(int16_t& x, int16_t& y) const
    {
        x = m_kind == Kind::PointPair ? m_x : int16_t(0);
        y = m_kind == Kind::PointPair ? m_y : int16_t(0);
        return m_kind == Kind::PointPair;
    }
    InterfaceCommand* asCommand() const { return m_kind == Kind::Command ? m_command : nullptr; }
    // Whether the answer says "yes": a non-zero value of any kind.
    bool isTrue() const
    {
        switch (m_kind) {
        case Kind::None:
            return false;
        case Kind::Float:
            return m_float != 0.0f;
        case Kind::PointPair:
            return true;
        case Kind::Command:
            return m_command != nullptr;
        default:
            return m_integer != 0;
        }
    }

private:
    RequestAnswer(Kind kind, int32_t value) : m_kind(kind), m_integer(value) {}

    Kind m_kind = Kind::None;
    int32_t m_integer = 0;
    float m_float = 0.0f;
    int16_t m_x = 0;
    int16_t m_y = 0;
    InterfaceCommand* m_command = nullptr;
};

}  // namespace zq
