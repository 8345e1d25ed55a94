// The silhouettes of the sample folder's units and buildings, each a few plain figures in the
// sprite's own frame (f forward, s to the right, both -1 .. 1); a later figure lies over an
// earlier one.
#include "tools/silhouettes.h"

#include <cmath>
#include <functional>
#include <map>

namespace zq {

namespace {

using Part = SilhouettePart;

struct Point {
    double f, s;
};

bool inRect(const Point& p, double f0, double f1, double s0, double s1)
{
    return p.f >= f0 && p.f <= f1 && p.s >= s0 && p.s <= s1;
}

// A band of width 2 * half along the middle line (|s| <= half), from f0 to f1.
bool inBar(const Point& p, double f0, double f1, double half)
{
    return inRect(p, f0, f1, -half, half);
}

bool inEllipse(const Point& p, double cf, double cs, double rf, double rs)
{
    const double df = (p.f - cf) / rf, ds = (p.s - cs) / rs;
    return df * df + ds * ds <= 1.0;
}

bool inCircle(const Point& p, double cf, double cs, double r)
{
    return inEllipse(p, cf, cs, r, r);
}

// Both sides' tracks or wheels: |s| between inner and outer, f between f0 and f1.
bool inTracks(const Point& p, double f0, double f1, double inner, double outer)
{
    const double side = std::fabs(p.s);
    return p.f >= f0 && p.f <= f1 && side >= inner && side <= outer;
}

// The build bot: a round body with two arms and a tool in front, its dome in the party colour.
Part bot(const Point& p)
{
    if (inCircle(p, -0.05, 0, 0.32))
        return Part::Party;
    if (inCircle(p, 0, 0, 0.55))
        return Part::Body;
    if (inCircle(p, 0.25, 0.68, 0.22) || inCircle(p, 0.25, -0.68, 0.22) || inBar(p, 0.4, 0.88, 0.12))
        return Part::Detail;
    return Part::None;
}

// The harvester: a tracked hull with a wide scoop in front and its bin in the party colour.
Part harvester(const Point& p)
{
    if (inBar(p, -0.7, 0.05, 0.38))
        return Part::Party;
    if (inBar(p, -0.8, 0.5, 0.5))
        return Part::Body;
    if (inTracks(p, -0.85, 0.55, 0.5, 0.72) || inBar(p, 0.5, 0.9, 0.78))
        return Part::Detail;
    return Part::None;
}

// The transporter: a long wheeled truck, its cargo box in the party colour behind the cabin.
Part transporter(const Point& p)
{
    if (inBar(p, -0.88, 0.3, 0.38))
        return Part::Party;
    if (inBar(p, -0.95, 0.75, 0.48) || inEllipse(p, 0.75, 0, 0.2, 0.48))
        return Part::Body;
    if (inTracks(p, -0.8, -0.5, 0.48, 0.62) || inTracks(p, 0.35, 0.65, 0.48, 0.62))
        return Part::Detail;
    return Part::None;
}

// The artillery: a narrow tracked carriage with a long barrel; its gun cradle in the party colour.
Part artillery(const Point& p)
{
    if (inBar(p, 0.0, 1.0, 0.08))
        return Part::Detail;
    if (inCircle(p, -0.25, 0, 0.28))
        return Part::Party;
    if (inBar(p, -0.85, 0.25, 0.38))
        return Part::Body;
    if (inTracks(p, -0.9, 0.3, 0.38, 0.55))
        return Part::Detail;
    return Part::None;
}

// The heavy trooper, seen from above: broad shoulders, a backpack and a gun at his right; his
// helmet in the party colour.
Part trooper(const Point& p)
{
    if (inCircle(p, 0.02, 0, 0.28))
        return Part::Party;
    if (inRect(p, -0.05, 0.85, 0.3, 0.48))
        return Part::Detail;
    if (inEllipse(p, 0, 0, 0.34, 0.72))
        return Part::Body;
    if (inBar(p, -0.62, -0.2, 0.36))
        return Part::Detail;
    return Part::None;
}

// The heavy tank: a wide tracked hull, a round turret in the party colour and a thick barrel.
Part tank(const Point& p)
{
    if (inBar(p, 0.15, 1.0, 0.1))
        return Part::Detail;
    if (inCircle(p, -0.12, 0, 0.4))
        return Part::Party;
    if (inBar(p, -0.8, 0.72, 0.56))
        return Part::Body;
    if (inTracks(p, -0.88, 0.8, 0.56, 0.82))
        return Part::Detail;
    return Part::None;
}

// The gunship: a slim hull with swept wings in the party colour, a tail plane and a nose gun.
Part gunship(const Point& p)
{
    if (inEllipse(p, 0.05, 0, 0.9, 0.2))
        return Part::Body;
    const double wingFront = 0.3 - std::fabs(p.s) * 0.75;
    if (p.f >= -0.5 && p.f <= wingFront && std::fabs(p.s) <= 0.95)
        return Part::Party;
    if (inBar(p, -0.98, -0.78, 0.42) || inBar(p, 0.9, 1.0, 0.05))
        return Part::Detail;
    return Part::None;
}

// The barrack: a long hall, its dark front wall with a door at the bottom of the picture, the
// roof above it and the roof's ridge in the party colour.
Part hall(const Point& p)
{
    if (inBar(p, -0.95, -0.7, 0.16))
        return Part::Detail;
    if (inBar(p, 0.15, 0.45, 0.92))
        return Part::Party;
    if (inBar(p, -0.4, 0.92, 0.95))
        return Part::Body;
    if (inBar(p, -0.95, -0.4, 0.95))
        return Part::Detail;
    return Part::None;
}

// The extractor station, the party's base: a diamond platform, a ring of dark pads and a tall
// round main hall in the party colour.
Part station(const Point& p)
{
    if (inEllipse(p, 0.1, 0, 0.42, 0.3))
        return Part::Party;
    if (inBar(p, 0.45, 0.9, 0.07))
        return Part::Detail;
    if (std::fabs(p.f) / 0.62 + std::fabs(p.s) / 0.62 <= 1.0)
        return Part::Detail;
    if (std::fabs(p.f) + std::fabs(p.s) <= 1.0)
        return Part::Body;
    return Part::None;
}

// The silo: a round pad with a dark rim and a dome in the party colour.
Part silo(const Point& p)
{
    if (inCircle(p, 0.05, 0, 0.5))
        return Part::Party;
    if (inCircle(p, 0, 0, 0.72))
        return Part::Detail;
    if (inCircle(p, 0, 0, 1.0))
        return Part::Body;
    return Part::None;
}

// The supply depot: a square yard with four crates and a party-coloured roof over its store.
Part depot(const Point& p)
{
    if (inBar(p, 0.25, 0.85, 0.7))
        return Part::Party;
    for (const double cs : {-0.55, 0.55})
        for (const double cf : {-0.6, -0.15})
            if (inRect(p, cf - 0.17, cf + 0.17, cs - 0.2, cs + 0.2))
                return Part::Detail;
    if (inBar(p, -0.95, 0.95, 0.95))
        return Part::Body;
    return Part::None;
}

// The pylon: a slim mast on a small foot with a party-coloured cap.
Part pylon(const Point& p)
{
    if (inEllipse(p, 0.65, 0, 0.28, 0.45))
        return Part::Party;
    if (inBar(p, -0.7, 0.65, 0.18))
        return Part::Body;
    if (std::fabs(p.f + 0.7) / 0.28 + std::fabs(p.s) / 0.8 <= 1.0)
        return Part::Detail;
    return Part::None;
}

// The transmitter: a round dish on a square foot, its feed in the party colour.
Part transmitter(const Point& p)
{
    if (inCircle(p, 0.15, 0, 0.2))
        return Part::Party;
    if (inBar(p, 0.15, 0.9, 0.05))
        return Part::Detail;
    if (inCircle(p, 0.15, 0, 0.8))
        return Part::Body;
    if (inBar(p, -0.95, -0.4, 0.6))
        return Part::Detail;
    return Part::None;
}

// The wall: a low block with battlements, a party-coloured band along its middle.
Part wall(const Point& p)
{
    if (inBar(p, -0.12, 0.12, 0.98))
        return Part::Party;
    if (inBar(p, -0.55, 0.45, 0.98))
        return Part::Body;
    if (p.f > 0.45 && p.f <= 0.9 && std::fmod(std::fabs(p.s + 1.0), 0.4) < 0.22)
        return Part::Detail;
    return Part::None;
}

const std::map<std::string, std::function<Part(const Point&)>>& silhouettes()
{
    static const std::map<std::string, std::function<Part(const Point&)>> all = {
        {"bot", bot},         {"harvester", harvester}, {"transporter", transporter}, {"artillery", artillery},
        {"trooper", trooper}, {"tank", tank},           {"gunship", gunship},         {"hall", hall},
        {"station", station}, {"silo", silo},           {"depot", depot},             {"pylon", pylon},
        {"transmitter", transmitter}, {"wall", wall},
    };
    return all;
}

}  // namespace

bool isSilhouette(const std::string& name)
{
    return silhouettes().count(name) != 0;
}

SilhouettePart silhouettePartAt(const std::string& name, double f, double s)
{
    const auto it = silhouettes().find(name);
    return it == silhouettes().end() ? Part::None : it->second(Point{f, s});
}

}  // namespace zq
