/*
 * Turns a session's data task into a publisher: each subscription runs the closure, which makes a
 * new task, registers a cancel handler for it, then starts it. The task's completion handler maps
 * its outcome onto the subscriber. An error fails the stream, and a missing response fails it with
 * a bad-server-response error. Otherwise the subscriber gets one value and then finished.
 */
#include "Combine/DataTaskPublisher.h"

namespace Combine {

using namespace Foundation;

AnyPublisher<DataTaskPublisherOutput> dataTaskPublisher(std::shared_ptr<URLSession> session, URLRequest request)
{
    return AnyPublisher<DataTaskPublisherOutput>([session = std::move(session), request = std::move(request)](
                                                     Subscriber<DataTaskPublisherOutput> subscriber, const std::shared_ptr<Subscription>& subscription) {
        // The handler captures only the subscriber, not the task or the subscription.
        auto task = session->dataTask(request, [subscriber](std::optional<Data> data, std::optional<HTTPURLResponse> response, std::optional<Error> error) {
            if (error) {
                subscriber.receiveCompletion(Completion::failure(std::move(*error)));
                return;
            }
            if (!response) {
                subscriber.receiveCompletion(Completion::failure(URLSession::makeError(URLErrorBadServerResponse, std::nullopt)));
                return;
            }
            // A response with no body still yields a value, with empty Data.
            subscriber.receiveValue({ data ? std::move(*data) : Data {}, std::move(*response) });
            subscriber.receiveCompletion(Completion::finished());
        });
        // Weak, so the handler kept by the subscription does not hold the task alive after it
        // ends.
        std::weak_ptr<URLSessionDataTask> weakTask = task;
        subscription->onCancel([weakTask] {
            if (auto task = weakTask.lock())
                task->cancel();
        });
        // If the subscription was already cancelled, onCancel ran the handler at once, so the task
        // is cancelled before this resume.
        task->resume();
    });
}

} // namespace Combine
