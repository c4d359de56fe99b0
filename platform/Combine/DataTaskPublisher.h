// URLSession.dataTaskPublisher(for:): a URLSession data task as a publisher.
//
// Foundation sits below Combine, so the session's publisher lives here, as a
// free function taking the session first. Each subscriber starts its own
// data task when it attaches (one request per subscriber); the task's answer
// comes as one value, then the stream finishes; a transport error (any
// NSURLErrorDomain error of URLSession) ends it with that error. Cancelling
// the subscription cancels the transfer. Any HTTP status is a value: the
// status is read from the response. Values arrive on the session's delegate
// queue, never on the main thread unless the session was made for it.
#pragma once

#include "Combine/AnyPublisher.h"
#include "Foundation/URLSession.h"

namespace Combine {

struct DataTaskPublisherOutput {
    Foundation::Data data;
    Foundation::HTTPURLResponse response;
};

AnyPublisher<DataTaskPublisherOutput> dataTaskPublisher(std::shared_ptr<Foundation::URLSession>, Foundation::URLRequest);

} // namespace Combine
