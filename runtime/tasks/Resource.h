#pragma once
// Everything a loaded project runs. This part holds its global variables: a
// value stack of their own, in which every global lies at its own cell offset
// from the frame base (the first at cell 6, as the executor addresses them),
// and the map of their names (a global keeps its own name: Level, Temps[2],
// Timer1.Q).
//
// The global cells are read and written by task threads, hooks and the data
// link without a lock; the name map and list are complete before the task
// threads start and never change afterwards.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "link/MonitoredValueRecord.h"
#include "link/TaskLimits.h"
#include "runtime/exec/ValueStack.h"
#include "runtime/exec/VariableMap.h"

namespace plc {

class CObjectFileLoader;
class CProgramInstance;
class CRuntimeNode;
class CRuntimeTable;
class CTask;
class IBreakpointSource;
class IClock;
class IPrioritySeam;
class IRuntimeErrorSink;

class CResource {
public:
    explicit CResource(const CObjectFileLoader* project = nullptr);
    ~CResource();
    CResource(const CResource&) = delete;
    CResource& operator=(const CResource&) = delete;

    // Creates the global value stack and, walking the globals' name tree in
    // pre-order, registers every global and writes its initial cells at its
    // own offset. False when the stack cannot be made (1) or a global does
    // not fit in it.
    bool CreateGlobals(const CRuntimeTable& globals);
    // The names of one global and its cells' place: the frame base plus its
    // cell offset; a structure gets one entry of kind 4.
    bool RegisterGlobal(const CRuntimeNode& global);

    // Fills kind, value and flag of record as a program variable's; false,
    // and record untouched, for a name that is not registered.
    bool GetGlobalValue(const std::string& fullName, MonitoredValueRecord& record) const;
    // Stores a value given as text by the global's kind: integers and bit
    // strings as atoi reads them, REAL and TIME as atof reads them, BOOL 0
    // for exactly "0", "false" or "FALSE" and 1 for any other text. A changed
    // value sets the cell's change flag. False for a name that is not
    // registered, a global of kind 4, and an empty text (an input that has no
    // value yet), none of which store anything.
    bool SetGlobalValue(const std::string& fullName, const std::string& text);
    const std::vector<std::string>& GetGlobalNameList() const { return m_globals.Names(); }
    void ClearGlobalChangeFlags() { m_globals.ClearChangeFlags(); }

    // The global value stack; none before CreateGlobals.
    CValueStack* GetGlobalStack() const { return m_pGlobalStack.get(); }
    const CObjectFileLoader* GetProject() const { return m_pProject; }
    // Where the global stack reports its codes.
    void SetErrorSink(IRuntimeErrorSink* sink);

    // Tasks and program instances (ResourceTasks.cpp). Every instance runs
    // on its own value stack with the resource's globals; a program that two
    // tasks run has an instance for each, and an instance belongs to one
    // task only.
    static constexpr int kMaxTasks = static_cast<int>(::plc::kMaxTasks);
    static constexpr int kMaxPrograms = static_cast<int>(::plc::kMaxProgramInstances);
    // A task in the first empty slot; none when five exist or a program
    // instance bears the name.
    CTask* CreateTask(const std::string& name, int32_t cycleMs, int32_t priority);
    // An instance of a PROGRAM node in the first empty slot, with the global
    // value stack; none when 25 exist or its Init fails.
    CProgramInstance* CreateProgram(const std::string& name, CRuntimeNode* programNode);
    // The first instance and the first task of these names; false when
    // either is missing, and as the instance's assignment below.
    bool AssignProgram(const std::string& programName, const std::string& taskName);
    // Gives the task this instance; false when the task holds five programs
    // already or the instance belongs to a task.
    bool AssignProgram(CProgramInstance* program, CTask* task);
    // Exact, case-sensitive, over the occupied slots.
    CProgramInstance* FindProgram(const std::string& name) const;
    CTask* FindTask(const std::string& name) const;
    int GetTaskCount() const { return m_nTaskCount; }
    int GetProgramCount() const { return m_nProgramCount; }
    CTask* GetTask(int slot) const;
    CProgramInstance* GetProgram(int slot) const;
    // What the tasks and instances made later are given: the clock of their
    // timing (none: the system's), the seam of the thread priorities (none:
    // the system's), and the breakpoints of debugging (also handed to the
    // instances made before).
    void SetClock(IClock* clock) { m_pClock = clock; }
    void SetPrioritySeam(IPrioritySeam* seam) { m_pSeam = seam; }
    void SetBreakpointSource(const IBreakpointSource* breakpoints);
    // Stops every task and waits for its thread; false when a thread did not
    // end in time.
    bool StopTasks();

private:
    // Stops the tasks, then frees them and the instances (first of all when
    // the resource goes, before the globals).
    void ReleaseTasks();

    std::array<std::unique_ptr<CTask>, kMaxTasks> m_tasks;
    int m_nTaskCount = 0;
    int m_nProgramCount = 0;
    std::array<std::unique_ptr<CProgramInstance>, kMaxPrograms> m_programs;
    IClock* m_pClock = nullptr;
    IPrioritySeam* m_pSeam = nullptr;
    const IBreakpointSource* m_pBreakpoints = nullptr;

    const CObjectFileLoader* m_pProject;
    IRuntimeErrorSink* m_pErrors = nullptr;
    CVariableMap m_globals{CVariableMap::StructureEntry::One};
    std::unique_ptr<CValueStack> m_pGlobalStack;
};

// The integer at the start of a text as atoi reads it (white space, a sign,
// decimal digits; anything else ends it), saturated to 32 bits; 0 when none.
int32_t LeadingInteger(const std::string& text);
// The number at the start of a text as atof reads it, independent of the
// locale; 0.0 when none.
double LeadingReal(const std::string& text);

}  // namespace plc
