// APIClientCombine: a JSON client for any URLRequest, as a publisher.
//
//   APIClientCombine().request<Item>(request)
//       .sink([](Combine::Completion c) { ... }, [](APIClientCombine::Response<Item> r) { r.value; r.response.statusCode; });
//
// Nothing is sent until a subscriber attaches; each subscriber sends the
// request once (URLSession::shared()), and cancelling the subscription
// cancels the transfer. The body is decoded on the session's queue, off the
// main thread: first as a GraphQL-style envelope {"data": T} (its value wins
// when both forms would decode), then as T itself; a body that fits neither
// fails with the decoder's error of the second attempt. The value and the
// completion reach the subscriber on the main queue.
//
// Failures:
//  - transport: URLSession's own error (NSURLErrorDomain), unchanged;
//  - an HTTP status outside 2xx: RequestError::unauthorized for 401,
//    RequestError::generic otherwise; the error's user info carries the
//    status ("HTTPStatusCode") and the body as text ("HTTPResponseBody");
//  - a body whose "errors" is a non-empty list and that has no data, or one
//    with anything in "errors" whose value does not decode: RequestError::
//    generic, its localised description the errors' messages joined by "; ".
//    A good answer that carries an empty or incidental "errors" member
//    ({"items": [...], "errors": []}) is decoded like any other;
//  - decoding: JSONDecoder's error, unchanged.
// No credentials are attached: a request that needs them carries its
// Authorization field when it is handed in. Stateless; any thread.
#pragma once

#include "Combine/DataTaskPublisher.h"
#include "Foundation/JSONDecoder.h"
#include "Services/CodableExtensions.h"
#include "Services/RequestError.h"

#include "Foundation/Codable.h"

namespace Quillscope {

// {"data": T}
template<typename T>
struct GraphQLResponse {
    T data;
};

template<typename T>
void to_json(nlohmann::json& json, const GraphQLResponse<T>& response)
{
    json = nlohmann::json { { "data", response.data } };
}

template<typename T>
void from_json(const nlohmann::json& json, GraphQLResponse<T>& response)
{
    json.at("data").get_to(response.data);
}

// APIClientCombine.Response
template<typename T>
struct APIClientResponse {
    T value;
    Foundation::HTTPURLResponse response;
};

// An answer outside 2xx as the failure the client reports (see above), or nullopt.
std::optional<Foundation::Error> APIClientStatusFailure(const Foundation::HTTPURLResponse&, const Foundation::Data& body);

// When a body's "errors" member makes it an error envelope: Alone, a
// non-empty list without data (checked before decoding); ValueDidNotDecode,
// anything in it at all (checked when neither the envelope nor the bare value
// decodes, so its messages say more than the decoder's error).
enum class APIClientErrors { Alone, ValueDidNotDecode };
// The body's errors as the failure the client reports, or nullopt.
std::optional<Foundation::Error> APIClientErrorsFailure(const Foundation::Data& body, APIClientErrors);

struct APIClientCombine {
    template<typename T>
    using Response = APIClientResponse<T>;

    template<typename T>
    Combine::AnyPublisher<Response<T>> request(Foundation::URLRequest request) const
    {
        return Combine::dataTaskPublisher(Foundation::URLSession::shared(), std::move(request))
            .tryMap([](Combine::DataTaskPublisherOutput output) { return decode<T>(std::move(output)); })
            .receive(Foundation::DispatchQueue::main())
            .eraseToAnyPublisher();
    }

    template<typename T>
    static Foundation::Result<Response<T>> decode(Combine::DataTaskPublisherOutput output)
    {
        if (auto failure = APIClientStatusFailure(output.response, output.data))
            return *failure;
        if (auto failure = APIClientErrorsFailure(output.data, APIClientErrors::Alone))
            return *failure;
        if (auto envelope = DecodableDecode<GraphQLResponse<T>>(Foundation::JSONDecoder(), output.data))
            return Response<T> { std::move(envelope).value().data, std::move(output.response) };
        auto bare = DecodableDecode<T>(Foundation::JSONDecoder(), output.data);
        if (!bare) {
            if (auto failure = APIClientErrorsFailure(output.data, APIClientErrors::ValueDidNotDecode))
                return *failure;
            return bare.error();
        }
        return Response<T> { std::move(bare).value(), std::move(output.response) };
    }
};

} // namespace Quillscope
