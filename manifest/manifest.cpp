// The InstallManifest of release BETA_INTL/4.4100.17710. This unit is compiled
// with a GBK execution character set, so its narrow literals are code page 936.
#include "manifest/manifest.h"

namespace {

const RecordList<kRemovalCount> kRemovalList = {
    kRemovalCount,
    {
        "uninstall.dat",
        "uninst.exe",
        "uninst.dat",
        "Uninstall_bak.exe",
        "DroVanUninst.exe",
        "config/",
        "update.tmp",
        "download.tmp",
        "settings.bak",
        "user.ini",
        "data/",
        "skin_bg.bmp",
        "skin_btn.bmp",
        "skin_logo.bmp",
        "gamelogo/",
        "drovan.log",
        "update.log",
        "crash.dmp",
        "/crashreport.dmp",
        "linkicons/",
        "tmp/",
        "uninst.exe",
        "error.log",
        "skin/",
        "log/",
        "settings.bak",
        "install.tmp",
        "old_version.txt",
        "drovan.log",
        "report.tmp",
        "netcheck.log",
        "dump.dmp",
        "config.bak",
    },
};

const RecordList<kUninstallCommandCount> kUninstallCommands = {
    kUninstallCommandCount,
    {
        "BETA_INTL/4.4100.17710",
        "EventPost.exe BETA_INTL/4.4100.17710 uninstall",
        "unlayer.exe",
        "VEZuzoz.exe uninstall_icon",
        "VEZuzoz64.exe uninstall_icon",
    },
};

const RecordList<1> kFirstInstallCommands = {1, {"EventPost.exe BETA_INTL/4.4100.17710/0 install"}};
const RecordList<1> kReinstallCommands = {1, {"EventPost.exe BETA_INTL/4.4100.17710/1 install"}};

const RecordList<kPayloadCount> kPayloadList = {
    kPayloadCount,
    {
#include "payload_list.inc"
    },
};

// Files only this product leaves (its uninstall data is recognised by its
// records, engine/earlier/earlier_install.cpp); generic names such as
// "Uninstall.exe" are left by other products too.
const char* const kPreviousInstallMarkers[] = {"drovan.exe", nullptr};

}  // namespace

const InstallManifest kManifest = {
    /*createShortcutsDefault*/ true,
    /*defaultTargetDir*/ "{PROGRAMFILES}/DroVan_Intl",
    /*installDirName*/ "DroVan_Intl",
    /*titleString*/ "DrovanIntl",
    /*licenceAddress*/ "https://www.drovan.example/intl/license.html",
    /*displayName*/ "云梭国际版",
    /*shortcutName*/ "云梭国际版",
    /*startInstallEvent*/ "BETA_INTL/4.4100.17710/2 startinstall",
    /*cancelInstallEvent*/ "BETA_INTL/4.4100.17710/3 cancelinstall",
    /*quickInstallEvent*/ "BETA_INTL/4.4100.17710/4 quickinstall",
    /*autorunDefault*/ true,
    /*launchAfterInstall*/ true,
    /*uninstallerFileName*/ "Uninstall.exe",
    /*clientFileName*/ "drovan.exe",
    /*iconToolFileName*/ "VEZuzoz.exe",
    /*iconTool64FileName*/ "VEZuzoz64.exe",
    /*encoderLibraryFileName*/ "tagcode.dll",
    /*quietUninstallCommand*/ "Uninstall.exe -s",
    /*vendorSiteAddress*/ L"https://www.drovan.example/intl/",
    /*publisher*/ L"青石网络科技股份有限公司",
    &kRemovalList,
    &kUninstallCommands,
    &kFirstInstallCommands,
    &kReinstallCommands,
    &kPayloadList,
    kPreviousInstallMarkers,
    /*setupDescription*/ L"云梭国际版安装程序",
};
