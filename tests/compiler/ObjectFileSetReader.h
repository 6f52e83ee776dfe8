#pragma once
// Reads an object-file folder back for tests: every file's bytes, the decoded
// records of the node, table, type and config files, and the check that
// every type id a written node or record refers to is a record of "type.o".

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "objfile/ObjectFile.h"
#include "objfile/RecordCodec.h"

namespace plc::test {

class ObjectFileSet {
public:
    static ObjectFileSet Read(const std::filesystem::path& folder) {
        ObjectFileSet set;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            std::ifstream in(entry.path(), std::ios::binary);
            set.files[entry.path().filename().string()] =
                std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return set;
    }

    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& [name, bytes] : files) names.insert(name);
        return names;
    }
    bool Has(const std::string& name) const { return files.count(name) != 0; }

    // The records after the header; an empty body (and a failure) when the
    // file is missing or its header is refused.
    std::span<const uint8_t> Body(const std::string& name) const {
        auto it = files.find(name);
        if (it == files.end()) {
            ADD_FAILURE() << "missing " << name;
            return {};
        }
        std::span<const uint8_t> body;
        EXPECT_TRUE(ObjectFileBody(it->second, body)) << name;
        return body;
    }

    std::vector<SymbolNodeImage> Nodes(const std::string& name) const {
        std::span<const uint8_t> body = Body(name);
        EXPECT_EQ(body.size() % kNodeRecordSize, 0u) << name;
        std::vector<SymbolNodeImage> nodes(WholeRecordCount(body, kNodeRecordSize));
        for (size_t i = 0; i < nodes.size(); ++i)
            EXPECT_TRUE(DecodeNodeRecord(body.subspan(i * kNodeRecordSize, kNodeRecordSize), nodes[i])) << name;
        return nodes;
    }

    std::vector<TypeRecordImage> Types() const {
        std::span<const uint8_t> body = Body(std::string(kTypeFileName));
        EXPECT_EQ(body.size() % kTypeRecordSize, 0u);
        std::vector<TypeRecordImage> types(WholeRecordCount(body, kTypeRecordSize));
        for (size_t i = 0; i < types.size(); ++i)
            EXPECT_TRUE(DecodeTypeRecord(body.subspan(i * kTypeRecordSize, kTypeRecordSize), types[i]));
        return types;
    }

    // The header kind whose text the file starts with; -1 for none.
    int32_t Kind(const std::string& name) const {
        auto it = files.find(name);
        if (it == files.end() || it->second.size() < kObjectHeaderSize) return -1;
        for (int32_t kind = ofkNode; kind <= ofkConfig; ++kind) {
            ObjectHeaderBytes header = EncodeObjectHeader(static_cast<ObjectFileKind>(kind));
            if (std::equal(header.begin(), header.end(), it->second.begin())) return kind;
        }
        return -1;
    }

    // Every node of every node and table file.
    std::vector<SymbolNodeImage> AllNodes() const {
        std::vector<SymbolNodeImage> all;
        for (const auto& [name, bytes] : files) {
            int32_t kind = Kind(name);
            if (kind != ofkNode && kind != ofkTable) continue;
            for (const SymbolNodeImage& node : Nodes(name)) all.push_back(node);
        }
        return all;
    }

    // Every type id that a node (its type, a FUNCTION's result type) or a
    // record (subrange base, array element and index) refers to is the id of
    // a record in "type.o"; 0 counts as none and -1 (the error type) is never
    // met in a successful compile.
    void ExpectEveryTypeIdResolves() const {
        std::set<int32_t> ids;
        std::vector<TypeRecordImage> types = Types();
        for (const TypeRecordImage& t : types) ids.insert(t.id);
        auto expectKnown = [&](int32_t id, const std::string& where) {
            EXPECT_TRUE(ids.count(id)) << where << " refers to type " << id << ", not in type.o";
        };
        for (const SymbolNodeImage& n : AllNodes()) {
            expectKnown(n.typeId, "node " + n.name);
            if (n.kind == nkFunction) expectKnown(n.ResultTypeId(), "function " + n.name);
        }
        for (const TypeRecordImage& t : types) {
            std::string where = "type " + std::to_string(t.id);
            if (t.form == tfSubrange) expectKnown(t.BaseTypeId(), where);
            if (t.form == tfArray) {
                expectKnown(t.ElementTypeId(), where);
                expectKnown(t.IndexTypeId(), where);
            }
        }
    }

    std::map<std::string, std::vector<uint8_t>> files;
};

inline std::vector<std::string> NamesOf(const std::vector<SymbolNodeImage>& nodes) {
    std::vector<std::string> names;
    for (const SymbolNodeImage& n : nodes) names.push_back(n.name);
    return names;
}

}  // namespace plc::test
