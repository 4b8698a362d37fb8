#pragma once
// A WebDAV PROPFIND answer (207 multistatus, RFC 4918) read with libxml2, and
// the entries it names directly inside the collection that was asked.

#include "result.hpp"
#include "transport.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace vesk::sync {

// The body a listing asks with: only the properties the list needs.
extern const char* const propfind_body;

struct dav_resource {
    // The href's path, percent-decoded ("/dav/vesk/devices/").
    std::string path;
    bool collection = false;
    std::uint64_t size = 0;
    std::string etag;
};

// The resources of a multistatus whose properties were found (a 200
// propstat); an error ("io: ...") for a text that is not one.
result<std::vector<dav_resource>> parse_multistatus(std::string_view xml);

// The path of an href: an absolute URL's path or an absolute path,
// percent-decoded; nothing for an href of another form or a bad escape.
std::optional<std::string> href_path(std::string_view href);

// Entries directly inside the collection at `collection_path` (decoded, with
// or without its trailing '/'): the collection itself, deeper resources,
// ignored files and names a device cannot have written are left out.
std::vector<entry> entries_inside(std::string_view collection_path,
                                  const std::vector<dav_resource>& resources);

// ETags as the page sees them: a weak one ("W/\"…\"") without its W/. A
// server may hand out the weak form of a file's tag for a second after a
// change and the strong one later; If-Match compares strong tags, so the
// page's tag stays the same and a conditional write can match.
std::string page_etag(std::string_view header);

} // namespace vesk::sync
