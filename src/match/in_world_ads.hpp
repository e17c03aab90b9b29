#pragma once
// The in-world advertising service a match scene starts while its game mode lives. No
// advertising SDK is used: the null service records its starts and stops.

#include <string>

namespace quelmark::match {

class IInWorldAds {
public:
    virtual ~IInWorldAds() = default;
    virtual void Start() = 0;
    virtual void Stop() = 0;
};

class NullInWorldAds : public IInWorldAds {
public:
    int starts = 0;
    int stops = 0;
    void Start() override { ++starts; }
    void Stop() override { ++stops; }
};

// The registered IInWorldAds service, else the process-wide null one.
IInWorldAds& InWorldAds();
NullInWorldAds& NullAds();

}  // namespace quelmark::match
