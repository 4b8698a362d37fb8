/*
 * Builds the listing of a WebDAV collection from the server's XML answer. parse_multistatus turns
 * each usable response element into a resource with a decoded path, and entries_inside then keeps
 * the direct children of one collection and cuts their paths down to names. The path given to
 * entries_inside must be percent-decoded as well, since the two are compared byte by byte.
 */
#include "propfind.hpp"

#include "sync_errors.hpp"
#include "sync_names.hpp"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <charconv>
#include <cstring>
#include <memory>

namespace vesk::sync {

const char* const propfind_body =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<d:propfind xmlns:d=\"DAV:\"><d:prop><d:resourcetype/><d:getcontentlength/><d:getetag/>"
    "</d:prop></d:propfind>";

namespace {

struct doc_free {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct text_free {
    void operator()(xmlChar* text) const { xmlFree(text); }
};

bool is_dav(const xmlNode* node, const char* name) {
    // Compares the namespace's address, not its prefix, which each server chooses freely: "d:href"
    // and "D:href" both match when bound to "DAV:".
    return node->type == XML_ELEMENT_NODE && node->ns && node->ns->href &&
           std::strcmp(reinterpret_cast<const char*>(node->ns->href), "DAV:") == 0 &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

const xmlNode* child(const xmlNode* parent, const char* name) {
    // Looks at direct children only and takes the first match.
    for (const xmlNode* node = parent->children; node; node = node->next) {
        if (is_dav(node, name))
            return node;
    }
    return nullptr;
}

std::string text_of(const xmlNode* node) {
    // libxml2 hands over a fresh copy that must go back through xmlFree.
    std::unique_ptr<xmlChar, text_free> text(xmlNodeGetContent(node));
    return text ? std::string(reinterpret_cast<const char*>(text.get())) : std::string();
}

std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// "HTTP/1.1 200 OK" → true.
bool status_ok(const xmlNode* propstat) {
    // A propstat without a status counts as good. Otherwise the first character after the first
    // space decides, so 200 and 207 pass and 404 does not; a line without a space fails.
    const xmlNode* status = child(propstat, "status");
    if (!status)
        return true;
    const std::string line = text_of(status);
    const auto space = line.find(' ');
    return space != std::string::npos && line.compare(space + 1, 1, "2") == 0;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<dav_resource> resource_of(const xmlNode* response) {
    const xmlNode* href = child(response, "href");
    if (!href)
        return std::nullopt;
    auto path = href_path(trim(text_of(href)));
    if (!path)
        return std::nullopt;
    dav_resource resource;
    resource.path = std::move(*path);
    bool found = false;
    // A server may group properties by status, say 200 for those it has and 404 for the rest. The
    // good groups are merged, and a response without one is dropped.
    for (const xmlNode* propstat = response->children; propstat; propstat = propstat->next) {
        if (!is_dav(propstat, "propstat") || !status_ok(propstat))
            continue;
        const xmlNode* prop = child(propstat, "prop");
        if (!prop)
            continue;
        found = true;
        if (const xmlNode* type = child(prop, "resourcetype"))
            resource.collection = child(type, "collection") != nullptr;
        if (const xmlNode* length = child(prop, "getcontentlength")) {
            // Text that does not start with a number leaves the size as it was.
            const std::string digits(trim(text_of(length)));
            std::from_chars(digits.data(), digits.data() + digits.size(), resource.size);
        }
        if (const xmlNode* etag = child(prop, "getetag"))
            resource.etag = std::string(trim(text_of(etag)));
    }
    if (!found)
        return std::nullopt;
    return resource;
}

} // namespace

std::string page_etag(std::string_view header) {
    // W/"abc" becomes "abc" with its quotes kept; a strong etag passes unchanged.
    if (header.size() >= 2 && (header[0] == 'W' || header[0] == 'w') && header[1] == '/')
        header.remove_prefix(2);
    return std::string(header);
}

std::optional<std::string> href_path(std::string_view href) {
    if (const auto scheme = href.find("://"); scheme != std::string_view::npos) {
        const auto path = href.find('/', scheme + 3);
        href = path == std::string_view::npos ? std::string_view("/") : href.substr(path);
    }
    if (href.empty() || href.front() != '/')
        return std::nullopt;
    std::string decoded;
    for (std::size_t i = 0; i < href.size(); ++i) {
        if (href[i] != '%') {
            decoded += href[i];
            continue;
        }
        // Both digits must be there: "/%4" is refused, while "/%41" gives 4 * 16 + 1 = 65, an "A".
        // One bad escape rejects the whole href.
        if (i + 2 >= href.size())
            return std::nullopt;
        const int high = hex_value(href[i + 1]);
        const int low = hex_value(href[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return decoded;
}

result<std::vector<dav_resource>> parse_multistatus(std::string_view xml) {
    // Checked before parsing, also because the length is cast to int below.
    if (xml.size() > max_file_bytes)
        return sync_error(failure::io, "the server's listing is too large");
    // No network, no external entities, no entity expansion into the tree.
    std::unique_ptr<xmlDoc, doc_free> doc(
        xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "propfind.xml", nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    // A text that does not parse gives a null document and ends in the same error as a wrong root
    // element.
    const xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!root || !is_dav(root, "multistatus"))
        return sync_error(failure::io, "the server's listing is not a WebDAV multistatus");
    std::vector<dav_resource> resources;
    for (const xmlNode* node = root->children; node; node = node->next) {
        if (!is_dav(node, "response"))
            continue;
        if (auto resource = resource_of(node))
            resources.push_back(std::move(*resource));
    }
    return resources;
}

std::vector<entry> entries_inside(std::string_view collection_path,
                                  const std::vector<dav_resource>& resources) {
    std::string base(collection_path);
    // The closing slash keeps siblings out: with "/dav/" as base, "/dav2/x" does not match.
    if (base.empty() || base.back() != '/')
        base += '/';
    std::vector<entry> entries;
    for (const auto& resource : resources) {
        std::string_view path = resource.path;
        // Servers list the collection itself too; its path is no longer than the base and is
        // skipped here.
        if (path.size() <= base.size() || path.compare(0, base.size(), base) != 0)
            continue;
        std::string_view name = path.substr(base.size());
        // Collections often end in a slash: "/dav/a/" gives "a/", then "a". A slash still left
        // means a deeper level, such as "a/b".
        if (!name.empty() && name.back() == '/')
            name.remove_suffix(1);
        if (name.find('/') != std::string_view::npos || !is_valid_segment(name) ||
            is_ignored_entry(name))
            continue;
        entries.push_back({std::string(name), resource.collection,
                           resource.collection ? 0 : resource.size, resource.etag});
    }
    return entries;
}

} // namespace vesk::sync
