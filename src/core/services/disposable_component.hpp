#pragma once
// What a networked object's view tells the components of its object: the spawn data when it
// takes it in and the end when it disables the object for good. Declared here, below the
// network layer, so that core components (the world-marker maintainers) can take part; the view
// is the network layer's (net/replication/network_view.hpp).

namespace quelmark {

class NetworkHashtable;  // the spawn data (net)

class IDisposableComponent {
public:
    virtual ~IDisposableComponent() = default;
    virtual void ObjectInstantiated(const NetworkHashtable& instantiationData) = 0;
    virtual void DisposeObject() = 0;
};

}  // namespace quelmark
