#pragma once
// Writes the state of a finished compile (the tables of the scope stack, their
// type records and the code of every POU) as the object-file set of the
// output folder, which the runtime's loader reads back (ObjectFile.h).
//
// The set: "type.o" (the types table's record of every name, in pre-order,
// once per name, then every record that no name holds but a written node or
// record refers to, once each by id), "typeNode.o", "globalVarNode.o",
// "constVarNode.o", "progNode.o", per structure "<name>.struct.o", per POU
// "<name>.local.o", ".param.o", ".table.o" and ".code.o" (each only when not
// empty), and "config.o". A POU's files are complete before its record is
// written, a structure's member file before its record.
//
// Every write is checked. The first that fails reports error 5
// ("创建输出文件失败。") with the file's name, removes the files written since
// the folder was prepared and makes this and every later write step answer
// false, so a failed write never ends as a successful compile.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "objfile/ObjectFile.h"

namespace plc {

class CSymbolNode;
class CSymbolTable;
class CTypeRecord;

// One file being written.
class IObjectFileStream {
public:
    virtual ~IObjectFileStream() = default;
    virtual bool Write(std::span<const uint8_t> bytes) = 0;
    // False when anything written did not reach the file.
    virtual bool Close() = 0;
};

// Where the writer's files go: the disk, or a stand-in in tests.
class IObjectFileOutput {
public:
    virtual ~IObjectFileOutput() = default;
    // Creates the file, or empties an existing one; none when that fails.
    virtual std::unique_ptr<IObjectFileStream> Create(const std::string& path) = 0;
    virtual void Remove(const std::string& path) = 0;
};

// Files on disk. A symbolic link in the file's place is not followed: the
// file is not created.
IObjectFileOutput& DiskObjectFileOutput();

class CObjectFileWriter {
public:
    // output: where the files go; none writes to disk.
    explicit CObjectFileWriter(IObjectFileOutput* output = nullptr);

    // Prepares the output folder and keeps its path for the writing steps.
    // A last component "Bin" is matched without regard to case against the
    // parent's entries. An existing folder is emptied (DeleteDirectoryContents)
    // and stays; a missing one is created when its parent exists. False, with
    // nothing touched, for an empty path, a path that is a symbolic link or
    // not a folder, and "/"; false also when the folder cannot be emptied or
    // created. After false the writing steps fail.
    bool SetOutputDir(const std::string& path);

    // "type.o" and "typeNode.o" (when the types table exists), then
    // "globalVarNode.o", "constVarNode.o" and "progNode.o", each when its
    // table exists, with the per-POU and per-structure files on the way.
    bool WriteTables();

    // "config.o": the symbol ids issued and the type records issued by the
    // compile's counters.
    bool WriteConfig();

    // The steps of a file: its header, then its records.
    bool WriteHeader(IObjectFileStream& file, ObjectFileKind kind);
    // A POU node's own files first (once per node), then its record.
    bool WriteNodeRecord(IObjectFileStream& file, const CSymbolNode& node);
    // A structure's member file first (once per record), then the record.
    bool WriteTypeRecord(IObjectFileStream& file, const CTypeRecord& record);

    const std::string& OutputDir() const { return m_strOutputDir; }
    bool Failed() const { return m_bFailed; }

private:
    std::unique_ptr<IObjectFileStream> BeginFile(const std::string& name, ObjectFileKind kind);
    bool EndFile(std::unique_ptr<IObjectFileStream> file, const std::string& name);
    bool Write(IObjectFileStream& file, std::span<const uint8_t> bytes);
    bool Fail(const std::string& name);
    void FailIn(const IObjectFileStream& file);
    bool WriteNodeFile(const std::string& name, ObjectFileKind kind, const CSymbolTable* table,
                       const CSymbolNode* chain);
    bool WritePouFiles(const CSymbolNode& pou);
    bool WriteStructFile(const CTypeRecord& record);
    bool WriteTypeFile(const CSymbolTable& types);
    std::vector<const CTypeRecord*> AnonymousTypes(const std::unordered_set<const CTypeRecord*>& named) const;
    std::string PathOf(const std::string& name) const;

    IObjectFileOutput& m_output;
    std::string m_strOutputDir;
    bool m_bFailed = false;
    std::unordered_map<const IObjectFileStream*, std::string> m_openFiles;  // their names, for the message
    std::vector<std::string> m_created;      // files created since SetOutputDir
    std::unordered_set<std::string> m_createdNames;  // ... by the running write step
    std::unordered_set<const CSymbolNode*> m_pouFilesWritten;
    std::unordered_set<const CTypeRecord*> m_structFilesWritten;
};

}  // namespace plc
