// The object-file loader on hostile file sets. The input is an archive of
// files, one after another: a name length byte, the name, a 32-bit
// little-endian length and the file's bytes; whatever does not make a whole
// entry ends the archive. The loader reads the set from memory; a project it
// accepts is instantiated as a task would: the globals and every program,
// with every value read.

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzEntry.h"
#include "runtime/load/CodeStreamCheck.h"
#include "runtime/load/ObjectFileLoader.h"
#include "runtime/exec/ProgramInstance.h"
#include "runtime/tasks/Resource.h"

namespace {

void Check(bool promise) {
    if (!promise) std::abort();
}

using Files = plc::CMemoryObjectFileSource::Files;

Files Unpack(const uint8_t* data, size_t size) {
    Files files;
    size_t at = 0;
    while (at < size) {
        const size_t nameLength = data[at++];
        if (size - at < nameLength + 4) break;
        std::string name(reinterpret_cast<const char*>(data + at), nameLength);
        at += nameLength;
        const uint32_t length = static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
                                static_cast<uint32_t>(data[at + 2]) << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
        at += 4;
        if (size - at < length) break;
        files[name].assign(data + at, data + at + length);
        at += length;
    }
    return files;
}

class SilentBoxes : public plc::IMessageBoxSink {
public:
    void Post(const plc::MessageBoxRequest& box, std::function<void()> onClosed) override {
        Check(!box.text.empty());
        if (onClosed) onClosed();
    }
};

// What a loaded project promises: nodes at their ids, codes that pass the
// check, programs that can be found.
void CheckLoaded(const plc::CObjectFileLoader& loader) {
    for (int32_t id = 0; id < loader.NodeCount(); ++id) {
        const plc::CRuntimeNode* node = loader.GetNodeById(id);
        if (!node) continue;
        Check(node->m_nId == id && node->m_pType != nullptr);
        if (node->m_bHasCode) Check(plc::CheckCodeStream(node->m_code, node->m_bInstructionList));
    }
    Check(loader.GetNodeById(-1) == nullptr && loader.GetNodeById(loader.NodeCount()) == nullptr);
}

void Exercise(const plc::CObjectFileLoader& loader) {
    plc::CResource resource(&loader);
    if (resource.CreateGlobals(*loader.GetSymbolTable(plc::CObjectFileLoader::slotGlobals))) {
        for (const std::string& name : resource.GetGlobalNameList()) {
            plc::MonitoredValueRecord record{};
            Check(resource.GetGlobalValue(name, record));
            resource.SetGlobalValue(name, "1");
        }
    }
    loader.GetSymbolTable(plc::CObjectFileLoader::slotPrograms)->ForEachPreOrder([&](plc::CRuntimeNode& node) {
        if (node.m_nKind != plc::nkProgram) return;
        Check(loader.FindProgramNode(node.m_strName) != nullptr);
        plc::CProgramInstance instance(node.m_strName, &node, &loader);
        if (!instance.Init()) return;
        Check(instance.GetStack()->Top() == instance.FrameTop());
        for (const std::string& name : instance.GetNameList()) {
            plc::MonitoredValueRecord record{};
            Check(instance.GetValue(name, record));
        }
    });
}

}  // namespace

PLC_FUZZ_TARGET(loader) {
    auto source = std::make_shared<plc::CMemoryObjectFileSource>(Unpack(data, size));
    plc::CObjectFileLoader loader(source, std::make_shared<SilentBoxes>());
    if (!loader.LoadAll()) {
        Check(!loader.LastError().empty());
        Check(loader.GetSymbolTable(plc::CObjectFileLoader::slotTypes) == nullptr);
        return 0;
    }
    CheckLoaded(loader);
    Exercise(loader);
    return 0;
}
