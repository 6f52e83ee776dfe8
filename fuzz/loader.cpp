// The object-file loader on hostile file sets. The input is an archive of
// files, one after another: a name length byte, the name, a 32-bit
// little-endian length and the file's bytes; whatever does not make a whole
// entry ends the archive. The loader reads the set from memory; a project it
// accepts is instantiated as a task would: the globals and every program,
// with every value read, and every program runs a few cycles side by side
// on the interpreter and in the translated form.

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzEntry.h"
#include "platform/Bytes.h"
#include "platform/Clock.h"
#include "runtime/exec/Builtins.h"
#include "runtime/exec/RuntimeMessages.h"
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
        const uint32_t length = plc::GetLe32(data + at);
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

// A few cycles of a program on the interpreter and in the translated form,
// each on a loader of its own: after every cycle the cells of both
// instances, both global stacks and the codes reported must be the same,
// as long as every body of the project was translated.
// A cycle that loops by its own words is stopped by a watchdog; the run is
// then not compared.
class Codes : public plc::IRuntimeErrorSink {
public:
    void ReportError(int32_t code) override { codes.push_back(code); }
    std::vector<int32_t> codes;
};

bool CycleWatched(plc::CProgramInstance& instance) {
    std::atomic<bool> done{false};
    std::atomic<bool> stopped{false};
    std::thread watchdog([&] {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (!done.load() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        while (!done.load()) {
            stopped = true;
            instance.Stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    instance.RunCycle();
    done = true;
    watchdog.join();
    return !stopped.load();
}

void RunSideBySide(const Files& files, const std::string& program) {
    // GET_TICK_COUNT_FUN gives both sides the same milliseconds.
    static plc::FakeClock clock;
    plc::SetBuiltinTickClock(&clock);
    auto load = [&files](std::unique_ptr<plc::CObjectFileLoader>& loader, std::unique_ptr<plc::CResource>& resource) {
        loader = std::make_unique<plc::CObjectFileLoader>(std::make_shared<plc::CMemoryObjectFileSource>(files),
                                                          std::make_shared<SilentBoxes>());
        Check(loader->LoadAll());
        resource = std::make_unique<plc::CResource>(loader.get());
        return resource->CreateGlobals(*loader->GetSymbolTable(plc::CObjectFileLoader::slotGlobals));
    };
    std::unique_ptr<plc::CObjectFileLoader> loaders[2];
    std::unique_ptr<plc::CResource> resources[2];
    if (!load(loaders[0], resources[0]) || !load(loaders[1], resources[1])) return;
    Codes codes[2];
    std::unique_ptr<plc::CProgramInstance> instances[2];
    for (int side = 0; side < 2; ++side) {
        plc::CRuntimeNode* node = loaders[side]->FindProgramNode(program);
        Check(node != nullptr);
        instances[side] = std::make_unique<plc::CProgramInstance>(program, node, loaders[side].get());
        instances[side]->SetErrorObserver(&codes[side]);
        if (!instances[side]->Init()) return;
        instances[side]->SetGlobals(resources[side]->GetGlobalStack());
        instances[side]->GetExecutor()->SetTranslation(side == 1);
    }
    for (int cycle = 0; cycle < 3; ++cycle) {
        const bool finished = CycleWatched(*instances[0]);
        if (!CycleWatched(*instances[1]) || !finished) return;
        // A body the translator refused does not run (it reports instead),
        // so the two sides part: the translated side goes on alone.
        if (instances[1]->GetExecutor()->GetTranslationFigures().refused != 0) {
            for (int more = cycle + 1; more < 3; ++more)
                if (!CycleWatched(*instances[1])) return;
            return;
        }
        Check(plc::CValueStack::FirstDifference(*instances[0]->GetStack(), *instances[1]->GetStack()) == 0);
        Check(plc::CValueStack::FirstDifference(*resources[0]->GetGlobalStack(), *resources[1]->GetGlobalStack()) ==
              0);
        Check(codes[0].codes == codes[1].codes);
    }
}

void Exercise(const plc::CObjectFileLoader& loader, const Files& files) {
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
        RunSideBySide(files, node.m_strName);
    });
}

}  // namespace

PLC_FUZZ_TARGET(loader) {
    const Files files = Unpack(data, size);
    auto source = std::make_shared<plc::CMemoryObjectFileSource>(files);
    plc::CObjectFileLoader loader(source, std::make_shared<SilentBoxes>());
    if (!loader.LoadAll()) {
        Check(!loader.LastError().empty());
        Check(loader.GetSymbolTable(plc::CObjectFileLoader::slotTypes) == nullptr);
        return 0;
    }
    CheckLoaded(loader);
    Exercise(loader, files);
    return 0;
}
