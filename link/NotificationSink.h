#pragma once
// Where the runtime's value notifications go in the development system: the
// compile service's value store, bound while a service context exists. The
// stop position and the message code go to the client's two callbacks.

#include "link/MonitoredValueRecord.h"

namespace plc {

class INotificationSink {
public:
    virtual ~INotificationSink() = default;
    // Notification 129: every named value is replaced or added.
    virtual void UpdateValues(const MonitoredValueRecord* records, int count) = 0;
    // Notification 130: a variable list, added to the store.
    virtual void AddValues(const MonitoredValueRecord* records, int count) = 0;
};

}  // namespace plc
