/*
 * Implements the backup, restore and diff commands on a Session, with output either as JSON or as
 * text. Backup connects, reads the whole module into a snapshot and saves it to a file. Restore
 * loads a backup file and connects, then builds a plan of differences and cells to write. After an
 * optional confirmation it saves an undo backup of the module and writes the cells. Diff compares
 * two backup files, or the module against one file. It exits with kExitDifferences when they
 * differ.
 */
#include <sys/stat.h>

#include <filesystem>

#include "cli/Commands.h"
#include "cli/Session.h"
#include "core/PrintableText.h"
#include "service/BackupFile.h"
#include "service/ModuleRestore.h"

namespace zk::cli {
namespace {

// Whether anything has the name: a file, a folder, a link (even a dangling one).
bool NameTaken(const std::string& path) {
    // lstat inspects the name itself rather than what a link points to, so a link whose target is
    // gone still returns 0 here.
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

int RefuseExisting(Session& session, const std::string& file) {
    return session.Fail(
        kExitFile, "soubor " + PrintableText(file) + " už existuje (přepíše ho volba --force)");
}

int ReadModule(Session& session, ModuleSnapshot& snapshot) {
    TerminalProgress progress = session.Progress();
    return session.FailService(ReadModuleSnapshot(session.Link(), snapshot, progress),
                               "čtení modulu");
}

// Only AddressAndSpeed is carried over from the command line; every other comparison setting keeps
// CompareOptions' defaults.
CompareOptions ComparedAsAsked(const Options& options) {
    CompareOptions compared;
    compared.AddressAndSpeed = options.AddressAndSpeed;
    return compared;
}

void PrintDifferences(Session& session, const std::vector<Difference>& differences) {
    for (const Difference& d : differences) session.Output.Text() << d.Text() << "\n";
}

// Keeps the module as it is, then writes the plan's cells.
int WritePlan(Session& session, const std::string& file, RestorePlan& plan, std::size_t& written) {
    const Options& o = session.Options;
    // For a bare name such as "backup.json", parent_path is empty, so the undo backup goes into
    // "." next to it.
    const std::string folder = std::filesystem::path(file).parent_path().string();
    // The undo backup is saved before any cell is written; if saving it fails, the module is left
    // untouched.
    if (const ServiceResult saved =
            SaveUndoBackup({folder.empty() ? "." : folder, o.Undo, o.Force}, plan);
        !saved.Ok())
        return session.FailService(saved, "obnova");
    // The undo file name is announced only in text mode (JSON carries it in the result). It is
    // flushed so it appears before the progress output starts.
    if (session.Output.Form() != Format::AsJson) {
        session.Output.Text() << "Záloha modulu před obnovou: " << PrintableText(plan.UndoFile)
                              << "\n";
        session.Output.Flush();
    }
    TerminalProgress progress = session.Progress();
    // On failure, `written` holds how many cells got through, so the message can say e.g. 7 of 20.
    // It also names the undo file, adding --address-speed when that comparison was on, because
    // restoring the undo file needs the same option.
    if (const ServiceResult result = WriteCells(session.Link(), plan.Writes, progress, &written);
        !result.Ok())
        return session.FailService(result, "obnova",
                                   "; zapsáno a ověřeno buněk: " + std::to_string(written) + " z " +
                                       std::to_string(plan.Writes.size()) +
                                       "; stav před obnovou vrátí obnova ze souboru " +
                                       PrintableText(plan.UndoFile) +
                                       (o.AddressAndSpeed ? " s volbou --address-speed" : ""));
    return kExitOk;
}

}  // namespace

int BackupCommand(Session& session) {
    const Options& o = session.Options;
    const std::string& file = o.Files[0];
    // Checked before connecting, so no module is read for a file that could not be saved.
    // SaveBackupFile still gets Refuse mode in case the name appears meanwhile.
    if (!o.Force && NameTaken(file)) return RefuseExisting(session, file);
    if (const int code = session.Connect(); code != kExitOk) return code;
    ModuleSnapshot snapshot;
    if (const int code = ReadModule(session, snapshot); code != kExitOk) return code;
    std::string error;
    if (!SaveBackupFile(file, snapshot, o.Force ? ExistingFile::Replace : ExistingFile::Refuse,
                        error))
        return session.Fail(kExitFile, error);
    if (session.Output.Form() == Format::AsJson) {
        session.PrintJson({{"file", file},
                           {"identification", session.Data.ModuleName},
                           {"model", ModelText(snapshot.Identity)},
                           {"cells", SnapshotCells().size()}});
    } else {
        session.Output.Text() << "Záloha modulu " << PrintableText(session.Data.ModuleName)
                              << " (adresa " << int(session.Data.ModuleAddress) << ") uložena do "
                              << PrintableText(file) << ": " << SnapshotCells().size()
                              << " buněk\n";
        session.PrintRetries();
    }
    return kExitOk;
}

int RestoreCommand(Session& session) {
    const Options& o = session.Options;
    const std::string& file = o.Files[0];
    // The undo file name only matters when a write can happen, so a dry run or --force skips this
    // check.
    if (!o.Undo.empty() && !o.Force && !o.DryRun && NameTaken(o.Undo))
        return RefuseExisting(session, o.Undo);
    const LoadedBackup backup = LoadBackupFile(file);
    if (!backup.Snapshot) return session.Fail(kExitFile, backup.Error);
    if (const int code = session.Connect(); code != kExitOk) return code;

    RestorePlan plan;
    {
        TerminalProgress progress = session.Progress();
        const ServiceResult prepared =
            PrepareRestore(session.Link(), *backup.Snapshot, ComparedAsAsked(o), plan, progress);
        if (!prepared.Ok()) return session.FailService(prepared, "obnova");
    }
    const bool json = session.Output.Form() == Format::AsJson;
    if (!json) {
        PrintDifferences(session, plan.Differences);
        session.Output.Flush();
    }
    // Nothing is written on a dry run or when the module already matches. With --confirm, a "no"
    // answer also cancels the write.
    bool write = !o.DryRun && !plan.Writes.empty();
    if (write && o.Confirm)
        write = session.Confirmed("Buněk k zápisu: " + std::to_string(plan.Writes.size()) +
                                  ". Zapsat je do modulu? [a/N] ");
    std::size_t written = 0;
    if (write)
        if (const int code = WritePlan(session, file, plan, written); code != kExitOk) return code;
    if (json) {
        // undoFile is null whenever no write happened, whether from a dry run, an empty plan or a
        // refused confirmation.
        session.PrintJson({{"undoFile", write ? Json(plan.UndoFile) : Json(nullptr)},
                           {"differences", DifferencesJson(plan.Differences)},
                           {"written", written}});
        return kExitOk;
    }
    if (write) {
        session.Output.Text() << "Zapsáno a zpětně ověřeno buněk: " << written << "\n";
    } else {
        session.Output.Text() << (plan.Writes.empty()
                                      ? "Modul se se zálohou shoduje; nic nebylo zapsáno.\n"
                                      : "Nic nebylo zapsáno.\n");
    }
    session.PrintRetries();
    return kExitOk;
}

int DiffCommand(Session& session) {
    std::vector<ModuleSnapshot> sides;
    for (const std::string& file : session.Options.Files) {
        const LoadedBackup loaded = LoadBackupFile(file);
        if (!loaded.Snapshot) return session.Fail(kExitFile, loaded.Error);
        sides.push_back(*loaded.Snapshot);
    }
    // With one file, the module is read and put first, so differences read as module against file;
    // with two files, the first file is the first side.
    if (sides.size() == 1) {
        if (const int code = session.Connect(); code != kExitOk) return code;
        ModuleSnapshot module;
        if (const int code = ReadModule(session, module); code != kExitOk) return code;
        sides.insert(sides.begin(), module);
    }
    const std::vector<Difference> differences =
        CompareSnapshots(sides[0], sides[1], ComparedAsAsked(session.Options));
    if (session.Output.Form() == Format::AsJson) {
        session.PrintJson({{"differences", DifferencesJson(differences)}});
    } else {
        PrintDifferences(session, differences);
        session.PrintRetries();
    }
    // Any difference at all gives kExitDifferences, so scripts can test the exit code alone.
    return differences.empty() ? kExitOk : kExitDifferences;
}

}  // namespace zk::cli
