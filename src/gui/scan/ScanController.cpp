/*
 * Runs one scan at a time and turns its progress and its end into signals. Start makes the checks,
 * fills a ScanRequest from the settings and the command line and hands it to the session;
 * DescribeTick then turns each polled snapshot into bar values and texts. The end comes as a
 * queued call to OnEnded, which finishes the session, shows or reports the outcome and goes
 * through ReturnToIdle. scanning_, stopping_ and paused_ decide which commands are accepted, so
 * they change before the signals that announce them. Projects are loaded into, and saved from, the
 * same session result that a scan fills.
 */
#include "gui/scan/ScanController.h"

#include <algorithm>
#include <cstdio>

#include "engine/NumberText.h"
#include "gui/common/DesktopServices.h"
#include "gui/common/Product.h"
#include "gui/common/Prompter.h"
#include "gui/common/Text.h"
#include "gui/scan/AfterScan.h"
#include "gui/settings/AppSettings.h"
#include "marking/AutoCheck.h"

namespace quillane {
namespace {

// Whole seconds, rounded down, as H:MM:SS. 3725900 ms is 3725 s and gives "1:02:05". The hours are
// neither padded nor wrapped at a day.
QString ElapsedText(std::chrono::milliseconds elapsed) {
  const qint64 seconds = elapsed.count() / 1000;
  return QStringLiteral("%1:%2:%3")
      .arg(seconds / 3600)
      .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
      .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString ByteSizeText(uint64_t bytes) {
  return QString::fromStdString(FormatByteSize(static_cast<int64_t>(bytes)));
}

// A message for standard error: one line per line of the box.
void SayOnStandardError(const QString& text) {
  // Carriage returns go and each line feed becomes a space, so a text of several lines for a box
  // comes out as a single line.
  QString line = text;
  line.remove(QLatin1Char('\r'));
  line.replace(QLatin1Char('\n'), QLatin1Char(' '));
  std::fprintf(stderr, "quillane: %s\n", line.toUtf8().constData());
}

}  // namespace

// Works from the snapshot alone. The display starts with Bar::Keep and unset texts, and each phase
// fills in only what it changes; the elapsed time is set for every phase.
ProgressDisplay DescribeTick(const ScanProgress& p, const QString& title) {
  ProgressDisplay shown;
  const ScanProgressView view = DescribeScanProgress(p.phase, p.progress, p.file_count);
  const QString status = QString::fromStdString(view.status);
  auto percent_caption = [&](int percent) {
    // The title is appended after arg() has run, so a "%1" inside the title would not be taken for
    // a place marker.
    shown.caption = QStringLiteral("(%1% done) - ").arg(percent) + title +
                    QStringLiteral(" - Press ESC to abort");
    shown.tray_hint = QStringLiteral("%1% done").arg(percent);
  };
  shown.details = QStringLiteral("Elapsed %1").arg(ElapsedText(p.elapsed));
  switch (p.phase) {
    case ScanPhase::Listing:
      shown.bar = ProgressDisplay::Bar::Busy;
      shown.status = status;
      break;
    case ScanPhase::Preprocessing:
      // Without a file count there is no range to show, and std::clamp needs an upper bound that
      // is not below 0. Only the elapsed time goes out then.
      if (p.file_count <= 0) break;  // the texts stay as they are
      shown.bar = ProgressDisplay::Bar::Range;
      shown.bar_maximum = p.file_count;
      shown.bar_value = std::clamp(p.progress, 0, p.file_count);
      shown.status = status;
      percent_caption(view.percent);
      break;
    case ScanPhase::Comparing:
      shown.bar = ProgressDisplay::Bar::Range;
      shown.bar_maximum = 100;
      // Here progress is read as a percentage, not as a number of files as in Preprocessing; a
      // value of 130 would show as 100.
      shown.bar_value = std::clamp(p.progress, 0, 100);
      shown.status = status;
      if (p.bytes_total > 0)
        shown.details += QStringLiteral(" - %1 of %2 read")
                             .arg(ByteSizeText(p.bytes_done), ByteSizeText(p.bytes_total));
      percent_caption(view.percent);
      break;
    case ScanPhase::Results:
      shown.bar = ProgressDisplay::Bar::Busy;
      shown.status = status;
      // An empty text, not an unset one: unset would leave the last percentage in the hint.
      shown.tray_hint = QString();
      shown.caption = QStringLiteral("(100% done) - ") + title;
      break;
    // The status is left unset, so the line from the phase before stays.
    case ScanPhase::Done:
      shown.bar = ProgressDisplay::Bar::Range;
      shown.bar_maximum = 100;
      shown.bar_value = 100;
      shown.tray_hint = QStringLiteral("100% done");
      shown.caption = QStringLiteral("(100% done) - ") + title;
      break;
    default:
      break;
  }
  return shown;
}

ScanController::ScanController(Services services, QObject* parent)
    : QObject(parent),
      env_(services.env),
      settings_(services.settings),
      prompter_(services.prompter),
      desktop_(services.desktop),
      session_(services.env),
      title_(ProgramTitle()) {
  // Only the interval is set here; the timer runs from Start on, and rests during a pause.
  timer_.setInterval(250);
  connect(&timer_, &QTimer::timeout, this, &ScanController::Tick);
  // The scan's end arrives on the worker's thread; it is handled on this one.
  session_.on_ended = [this, detached = detached_] {
    // The lambda holds its own share of the flag, so reading it does not go through this object.
    // Only when the flag is clear is the call queued to OnEnded.
    if (detached->load()) return;
    QMetaObject::invokeMethod(this, &ScanController::OnEnded, Qt::QueuedConnection);
  };
}

ScanController::~ScanController() {
  // The flag goes up before Cancel, so an end brought about by the cancel queues no OnEnded. Wait
  // then keeps the members alive until the worker has finished with them.
  detached_->store(true);
  session_.Cancel();
  session_.Wait();
}

// Unattended, this only asks for the program's end through a signal and then returns, so a caller
// must still leave its own work undone after calling it.
void ScanController::Refuse(const QString& text) {
  if (!Unattended()) {
    prompter_.Error(text);
    return;
  }
  SayOnStandardError(text);
  exit_code_ = 1;
  emit QuitRequested(1);
}

// Stop puts its question to the prompter directly, so the unattended "yes" given here never stops
// a scan.
bool ScanController::Confirm(const QString& text) {
  if (!Unattended()) return prompter_.Confirm(text);
  // An unattended scan goes on: what a question would keep is in a file already.
  SayOnStandardError(text + QStringLiteral(" - Yes (--scan)"));
  return true;
}

// Until ResultsCleared is emitted, every return leaves the present result and the scan flags as
// they were. New checks belong before that point.
bool ScanController::Start(const FolderList& folders, const GridOrder& order) {
  if (scanning_) return false;
  if (folders.empty()) {
    Refuse(QStringLiteral("Please add at least one folder to scan"));
    return false;
  }
  if (results_shown_ &&
      !Confirm(QStringLiteral("Starting a new scan will clear the current results.\n"
                              "Do you want to continue?")))
    return false;
  const Preferences& prefs = settings_.Prefs();
  // Asked before the scan, so that a long run does not end in an action that was impossible from
  // the start. AfterTheScan asks again when the countdown runs out.
  if (Status possible = CheckAfterScanChoice(prefs.after_scan, desktop_); !possible.Ok()) {
    Refuse(FromBytes(possible.Message()));
    return false;
  }
  if (prefs.show_protect_system_notice && !Unattended()) {
    bool silenced = false;
    const bool go = prompter_.WarnWithSilence(
        QStringLiteral("If \"Protect system files and folders\" option is activated,\nthen some common "
                       "folders like \"Program Files\" will not be scanned.\n\n\"Protect system files "
                       "and folders\" option is currently %1\n\nDo you still want to continue?")
            .arg(settings_.Options().scan.protect_system ? QStringLiteral("ON")
                                                        : QStringLiteral("OFF")),
        silenced);
    // Done before the answer is looked at: a user who ticks the silence box and then declines the
    // scan still does not see the notice next time.
    settings_.Update([&](AppSettings::Values& v) {
      v.preferences.show_protect_system_notice = !silenced;
    });
    if (!go) return false;
  }

  // Views must let go of the old records while these still exist, so this comes before
  // session_.Start.
  emit ResultsCleared();
  results_shown_ = false;
  scanning_ = true;
  stopping_ = false;
  paused_ = false;
  emit Started();

  const Settings& options = settings_.Options();
  ScanRequest request;
  request.folders = folders;
  request.scan = options.scan;
  // A copy, so that a setting changed later does not alter what this result was found with;
  // SaveProject writes these options into the project.
  result_options_ = options.scan;
  request.marking = options.marking;
  // With "-s" nothing is shown, so nothing is marked; otherwise the rule marks every group.
  request.auto_check = !args_.quit_after_scan;
  // The grid's order reaches the scan only when groups are kept whole; otherwise the request keeps
  // its own default order.
  if (settings_.Prefs().preserve_group_order) {
    request.sort_column = order.column;
    request.sort_descending = order.descending;
  }
  if (args_.argument_count >= 2) request.export_list = args_.export_list;
  // The export list is the scan's, before the rule marks anything.
  request.export_before_marks = true;
  session_.Start(std::move(request), method_override_);
  timer_.start();
  return true;
}

void ScanController::TogglePause() {
  if (!scanning_ || stopping_) return;
  if (!paused_) {
    session_.Pause();
    // No ticks arrive during a pause, so the display rests at its last state until Resume.
    timer_.stop();
  } else {
    session_.Resume();
    timer_.start();
  }
  paused_ = !paused_;
  emit PausedChanged(paused_);
}

void ScanController::Stop() {
  if (!scanning_ || stopping_) return;
  if (!prompter_.Confirm(QStringLiteral("Do you want to stop the current operation?"))) return;
  if (!scanning_ || stopping_) return;  // the scan ended while the question was open
  // Set before Cancel, because OnEnded reads it to tell an aborted scan from a finished one. The
  // scan is not over yet here: scanning_ stays true until OnEnded has run.
  stopping_ = true;
  session_.Cancel();
  emit StatusText(QStringLiteral("Aborting..."));
}

void ScanController::Abandon() {
  if (!scanning_) return;
  // As in the destructor, the flag comes before Cancel. Since OnEnded is skipped, the flags are
  // cleared here by hand, and unlike ReturnToIdle this neither calls session_.Finish's follow-up
  // nor marks the project as modified.
  detached_->store(true);
  session_.Cancel();
  session_.Wait();
  timer_.stop();
  scanning_ = false;
  stopping_ = false;
  paused_ = false;
  emit StatusText(QStringLiteral("Aborted by user..."));
  emit Idle();
}

void ScanController::Tick() {
  // During a stop this default display goes out: Bar::Keep and no status text, so "Aborting..." is
  // not overwritten.
  ProgressDisplay shown;
  // While a stop is under way the texts stay.
  if (!stopping_) shown = DescribeTick(session_.Progress(), title_);
  emit Progress(shown);
}

void ScanController::OnEnded() {
  // An end notice may have been queued just before Abandon ran; it arrives with scanning_ already
  // false and is dropped here.
  if (!scanning_) return;
  session_.Wait();
  emit Ending();
  // Kept now, because ReturnToIdle clears stopping_ further down.
  const bool aborted = stopping_;
  // One last tick by hand: the timer's latest one may be up to 250 ms old and miss the final
  // state.
  if (!aborted) Tick();
  collected_files_ = session_.Progress().file_count;
  const ScanEnd end = session_.Finish();
  const bool shown = !args_.quit_after_scan;
  if (!end.exported.Ok()) {
    if (shown && !Unattended())
      prompter_.Error(FromBytes(end.exported.Message()));
    else
      SayOnStandardError(FromBytes(end.exported.Message()));
    // A failed export does not stop the results from being shown; the status is kept for a later
    // QuitRequested.
    exit_code_ = 1;
  }
  const bool quit = args_.quit_after_scan && args_.argument_count >= 2;
  bool close_after = false, auto_saved = false;
  if (shown) {
    emit RestoreRequested();
    // Stopped before the texts below are sent, so that no later tick replaces them.
    timer_.stop();
    if (!aborted) {
      emit StatusText(QStringLiteral("Preparing results... Please wait..."));
      results_shown_ = true;
      emit ResultsReady();
      QString status = QStringLiteral("Scan finished.");
      if (!end.cache_notice.empty()) status += QLatin1Char(' ') + FromBytes(end.cache_notice);
      emit StatusText(status);
      // scanning_ is still true while this runs, so Start, OpenProject and NewProject do nothing
      // if they are called during the summary or the countdown.
      close_after = AfterTheScan(auto_saved);
    } else {
      emit StatusText(QStringLiteral("Aborted by user."));
    }
  } else if (!end.cache_notice.empty()) {
    SayOnStandardError(QStringLiteral("warning: ") + FromBytes(end.cache_notice));
  }
  // Marks the project as modified, which is why the flag of a project saved by itself is cleared
  // after this call and not before.
  ReturnToIdle();
  // A project saved by itself is not modified afterwards.
  if (auto_saved) SetModified(false);
  // Comes last, so that whoever closes the window on this signal finds Scanning() false.
  if (quit || close_after) emit QuitRequested(exit_code_);
}

bool ScanController::AfterTheScan(bool& saved_itself) {
  const AfterScan after = settings_.Prefs().after_scan;
  if (after == AfterScan::DisplayResults) {
    ShowSummary();
    return false;
  }
  const std::string path = AutoSavePath(env_);
  if (Status saved = SaveProject(path); !saved.Ok()) {
    // Nothing closes or powers off with the results unsaved.
    prompter_.Error(QStringLiteral("The project could not be saved by itself: ") +
                    FromBytes(saved.Message()));
    ShowSummary();
    return false;
  }
  // Set as soon as the file is written: a countdown the user cancels still leaves a saved,
  // unmodified project.
  saved_itself = true;
  emit SavedByItself(PathText(path));
  if (after == AfterScan::SaveAndDisplay) {
    ShowSummary();
    return false;
  }
  const std::optional<DesktopServices::PowerAction> power = PowerActionOf(after);
  const bool acted = prompter_.Countdown(CountdownMessage(after), kCountdownSeconds, [this, after, power] {
    // Checked again: what was possible when the scan started may not be now.
    if (!CheckAfterScanChoice(after, desktop_).Ok()) return false;
    if (power) desktop_.RequestPowerAction(*power);  // the system acts on its own, or not
    return true;
  });
  // Only SaveAndClose closes the window from here. After a power action this returns false and the
  // window stays open until the system acts.
  return acted && after == AfterScan::SaveAndClose;
}

void ScanController::ReturnToIdle() {
  timer_.stop();
  scanning_ = false;
  stopping_ = false;
  paused_ = false;
  project_.is_modified = true;
  emit ProjectChanged();
  emit Idle();
}

// Builds the text from the session's result and its walker. If the list of skipped folders cannot
// be written, the error box takes the place of the summary.
void ScanController::ShowSummary() {
  const ScanResult& result = session_.Result();
  QString text =
      QStringLiteral("Scan finished.\n\n%1 duplicate groups found.\n%2 duplicate files found.\n")
          .arg(result.groups.size())
          .arg(result.GroupedFileCount());
  const FolderWalker& walker = session_.Walker();
  if (!walker.skipped_system_folders.empty() || !walker.skipped_filter_folders.empty()) {
    const std::string path = SkippedFoldersFilePath(env_);
    bool wrote = false;
    if (Status status = WriteSkippedFolders(walker, env_, path, wrote); !status.Ok()) {
      prompter_.Error(FromBytes(status.Message()));
      return;
    }
    text += QStringLiteral(
                "\nWARNING: Files from some folders were not scanned, because \"Protect system files "
                "and folders\" option or Filter is activated.\nThe following file contains the "
                "skipped folders list: ") +
            FromBytes(path) + QStringLiteral("\n");
  }
  // What the scan left out, counted as the command line counts it.
  const size_t unreadable = walker.unreadable_folders.size();
  // Unreadable folders alone bring this line but no list file: with 0 protected, 0 filtered and 3
  // unreadable, only the counts are added.
  if (!walker.skipped_system_folders.empty() || !walker.skipped_filter_folders.empty() ||
      unreadable > 0)
    text += QStringLiteral("\nSkipped folders: %1 protected, %2 by the filter, %3 unreadable.")
                .arg(walker.skipped_system_folders.size())
                .arg(walker.skipped_filter_folders.size())
                .arg(unreadable);
  if (!result.unreadable_files.empty())
    text += QStringLiteral("\nFiles that could not be read: %1.").arg(result.unreadable_files.size());
  prompter_.ScanSummary(text);
}

bool ScanController::OpenProject(const std::string& path) {
  if (scanning_) return false;
  // A copy goes to LoadProject, so a failed load leaves the settings untouched.
  ScanOptions options = settings_.Options().scan;
  emit ResultsCleared();
  const Status loaded = LoadProject(path, env_, session_.Result(), options);
  if (!loaded.Ok()) {
    // The result is as it was.
    if (results_shown_) emit ResultsReady();
    Refuse(QStringLiteral("Cannot open \"%1\": %2").arg(PathText(path), FromBytes(loaded.Message())));
    return false;
  }
  // Only these compare options and the matching marking rule are taken over; the other scan
  // settings, such as protect_system, stay the user's own.
  settings_.Update([&](AppSettings::Values& v) {
    ScanOptions& scan = v.options.scan;
    scan.method = options.method;
    scan.similarity = options.similarity;
    scan.ignore_extensions = options.ignore_extensions;
    scan.same_extension_only = options.same_extension_only;
    v.options.marking.rule = RuleForMethod(options.method, v.options.marking.rule);
  });
  if (settings_.Options().marking.drop_single_file_groups) DropSingleFileGroups(session_.Result());
  // Counted after single-file groups may have been dropped, so it describes the result as it is
  // shown.
  collected_files_ = static_cast<int>(session_.Result().files.size());
  result_options_ = options;
  project_.file_name = path;
  project_.is_modified = false;
  results_shown_ = true;
  emit FoldersLoaded(session_.Result().folders);
  emit ResultsReady();
  emit ProjectChanged();
  return true;
}

Status ScanController::SaveProject(const std::string& path) {
  // Kept so that a failed save cannot leave the project under a name it was not saved as.
  const std::string before = project_.file_name;
  Status saved = project_.SaveProjectAs(path, session_.Result(), result_options_, env_);
  if (!saved.Ok()) {
    project_.file_name = before;
    return saved;
  }
  project_.is_modified = false;
  emit ProjectChanged();
  return saved;
}

void ScanController::NewProject() {
  if (scanning_) return;
  // The views let go first; Reset then empties the records they were showing.
  emit ResultsCleared();
  session_.Result().Reset(false);
  project_ = Project();
  results_shown_ = false;
  collected_files_ = 0;
  emit ProjectChanged();
}

void ScanController::SetModified(bool modified) {
  project_.is_modified = modified;
  emit ProjectChanged();
}

}  // namespace quillane
