#pragma once
// One node of the project tree: a folder, a POU or one of its parts, a task,
// or a configuration leaf. The project file stores its record directly
// (without class tags), with the parameters that its node type uses.

#include <cstdint>
#include <string>

#include "platform/Archive.h"

namespace plc {

enum ProjNodeType : int32_t {
    NODE_PROJECT = 0,
    NODE_DATATYPE_FOLDER = 1,
    NODE_ARRAY_TYPE = 2,
    NODE_STRUCT_TYPE = 3,
    NODE_PROGRAM_FOLDER = 4,
    NODE_PROGRAM = 5,
    NODE_PROGRAM_PART = 6,
    NODE_FB_FOLDER = 7,
    NODE_FB = 8,
    NODE_FUNCTION_FOLDER = 9,
    NODE_FUNCTION = 10,
    NODE_CONFIG_FOLDER = 11,
    NODE_IO_FOLDER = 12,
    NODE_IO_MAPPING = 13,
    NODE_RESOURCE_FOLDER = 14,
    NODE_TASK_FOLDER = 15,
    NODE_TASK = 16,
    NODE_TASK_PROGRAM = 17,
    NODE_GLOBALS = 18,
};

// Origins of function blocks and functions (the first parameter).
inline constexpr int32_t kOriginOwn = 1;
inline constexpr int32_t kOriginImported = -1;
inline constexpr int32_t kOriginSystemLibrary = 0;

// The fixed labels of folders and configuration nodes, GBK.
inline constexpr char kLabelProject[] = "工程";
inline constexpr char kLabelDataTypes[] = "数据类型";
inline constexpr char kLabelPrograms[] = "程序";
inline constexpr char kLabelFunctionBlocks[] = "功能块";
inline constexpr char kLabelSystemLibrary[] = "系统库";
inline constexpr char kLabelFunctions[] = "功能";
inline constexpr char kLabelConfiguration[] = "工程配置";
inline constexpr char kLabelIo[] = "IO配置";
inline constexpr char kLabelIoMapping[] = "映射IO标签";
inline constexpr char kLabelResources[] = "资源";
inline constexpr char kLabelTasks[] = "任务";
inline constexpr char kLabelGlobals[] = "全局变量";
// The system library, relative to the program folder.
inline constexpr char kSystemLibraryFile[] = "\\library\\stStdLib.lib";

class CProjNode : public CObject {
public:
    static const CRuntimeClass classCProjNode;  // "CProjNode", schema 2, versionable
    const CRuntimeClass* GetRuntimeClass() const override { return &classCProjNode; }
    // The node record: name, type, file, then the parameters of the type.
    void Serialize(CArchive& ar) override;

    std::string m_strName;
    int32_t m_nType = 0;
    std::string m_strFile;
    int32_t m_nParam1 = 0;
    int32_t m_nParam2 = 0;
    int32_t m_nParam3 = 0;
    int32_t m_nParam4 = 0;
};

}  // namespace plc
