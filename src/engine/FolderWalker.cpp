#include "engine/FolderWalker.h"

#include <cerrno>

#include "engine/PathOps.h"

namespace quillane {

FolderWalker::FolderWalker(Env& env) : env_(env), separator_(NativePathStyle().Separator()) {
  profile = env.HomeFolder();
  other_users_homes = env.OtherUsersHomes();
  app_data_folders = env.UserDataFolders();
  desktop_folder = env.DesktopFolder();
  system_folders = env.SystemFolders();
  pseudo_folders = env.PseudoFolders();
}

void FolderWalker::Execute() {
  skipped_system_folders.clear();
  skipped_filter_folders.clear();
  unreadable_folders.clear();
  several_devices = false;
  first_device_.reset();
  followed_links.clear();
  files.clear();
  walked_folders_.clear();
  seen_files_.clear();
  auto walk = [&](const std::string& start) {
    if (recurse)
      ScanTree(start);
    else
      ScanFolder(start);
  };
  if (!folders.empty()) {
    for (const std::string& f : folders)
      walk(f);
  } else if (!directory.empty()) {
    walk(directory);
  }
  walked_folders_.clear();
  seen_files_.clear();
  ahead_.clear();
  next_ahead_.clear();
}

void FolderWalker::ScanTree(const std::string& root) {
  all_files_ = filters.count("*.*") != 0;
  std::string start = WithTrailingSeparator(root);
  if (protect_system && IsProtected(start)) return;
  std::deque<QueuedFolder> queue;
  queue.push_back({start, 0, false, std::string()});
  const bool read_ahead = parallel != nullptr && parallel->Threads() > 1;
  // Folders opened ahead: those being walked (batch) and the next ones, which the helper
  // threads read meanwhile. Both come off the front of the queue and subfolders join its back,
  // so the order is that of a walk one folder at a time.
  std::vector<QueuedFolder> batch, next;
  auto take = [&](std::vector<QueuedFolder>& into) {
    into.clear();
    while (!queue.empty() && into.size() < kAheadFolders) {
      into.push_back(std::move(queue.front()));
      queue.pop_front();
    }
  };
  auto close_all = [&] {
    for (std::vector<Ahead>* set : {&ahead_, &next_ahead_})
      for (Ahead& ahead : *set)
        ahead.listing.reset();
  };
  const std::function<void(size_t, unsigned)> read_next = [&](size_t k, unsigned) {
    ReadAhead(next[k], next_ahead_[k]);
  };
  // The helpers use what lives here: however the walk ends, they are done before it is gone.
  struct FinishOnExit {
    FolderWalker& walker;
    ~FinishOnExit() { walker.FinishReadingNext(); }
  } finish_on_exit{*this};
  while (!queue.empty() || !batch.empty()) {
    if (batch.empty()) {
      if (!read_ahead || queue.size() < 2) {
        QueuedFolder folder = std::move(queue.front());
        queue.pop_front();
        WalkFolder(folder, &queue);
        if (stop.stop_requested()) return;
        continue;
      }
      take(batch);
      if (ahead_.size() < batch.size()) ahead_.resize(batch.size());
      parallel->Run(batch.size(), [&](size_t k, unsigned) { ReadAhead(batch[k], ahead_[k]); });
    }
    take(next);
    if (!next.empty()) {
      if (next_ahead_.size() < next.size()) next_ahead_.resize(next.size());
      parallel->Start(next.size(), read_next);
      reading_next_ = true;
    }
    for (size_t k = 0; k < batch.size(); ++k) {
      WalkFolder(batch[k], &queue, &ahead_[k]);
      if (stop.stop_requested()) {
        FinishReadingNext();
        close_all();
        return;
      }
    }
    FinishReadingNext();
    std::swap(batch, next);
    std::swap(ahead_, next_ahead_);
  }
}

void FolderWalker::FinishReadingNext() {
  if (!reading_next_) return;
  reading_next_ = false;
  parallel->Finish();
}

void FolderWalker::ScanFolder(const std::string& folder) {
  all_files_ = filters.count("*.*") != 0;
  WalkFolder({WithTrailingSeparator(folder), 0, false, std::string()}, nullptr);
}

bool FolderWalker::OnPseudoFileSystem(const QueuedFolder& folder, FolderListing& listing) const {
  return (!folder.has_parent || listing.Info().device != folder.parent_device) &&
         listing.OnPseudoFileSystem();
}

void FolderWalker::ReadAhead(const QueuedFolder& folder, Ahead& ahead) const {
  ahead.read = false;
  ahead.listing.reset();
  // Pseudo paths, and every folder once a stop is requested, are left to the walking thread.
  if (stop.stop_requested() || IsPseudoPath(folder.Location())) return;
  ahead.read = true;
  ahead.error = env_.OpenFolder(folder.path, ahead.listing);
  ahead.opened = ahead.error == 0;
  if (!ahead.opened) return;
  ahead.pseudo = OnPseudoFileSystem(folder, *ahead.listing);
  if (ahead.pseudo) return;
  ReadChunk(*ahead.listing, protect_system && IsProtectedPath(folder.Location()), kChunk,
            ahead.first);
  StatChunk(*ahead.listing, ahead.first, nullptr);
}

void FolderWalker::ReadChunk(FolderListing& listing, bool skip_files, size_t limit,
                             Chunk& chunk) const {
  chunk.count = 0;
  chunk.more = true;
  chunk.asked.clear();
  // Room for a whole chunk at once, so that a chunk never grows by copying.
  if (chunk.stats.capacity() < limit) {
    chunk.entries.reserve(limit);
    chunk.stats.reserve(limit);
  }
  while (chunk.count < limit) {
    if (chunk.count == chunk.entries.size()) {
      chunk.entries.emplace_back();
      chunk.stats.emplace_back();
    }
    if (!(chunk.more = listing.Next(chunk.entries[chunk.count]))) break;
    const DirEntry& e = chunk.entries[chunk.count];
    Stated& st = chunk.stats[chunk.count];
    st.err = -1;
    st.named_ok = e.kind == EntryKind::File && !skip_files && PassesNameRules(e);
    if (e.kind == EntryKind::Unknown || st.named_ok) chunk.asked.push_back(chunk.count);
    ++chunk.count;
  }
}

void FolderWalker::StatChunk(FolderListing& listing, Chunk& chunk, ParallelFor* helpers) const {
  auto stat = [&](size_t k, unsigned) {
    Stated& st = chunk.stats[chunk.asked[k]];
    st.err = listing.Stat(chunk.entries[chunk.asked[k]].name, false, st.info);
  };
  if (helpers != nullptr)
    helpers->Run(chunk.asked.size(), stat);
  else
    for (size_t k = 0; k < chunk.asked.size(); ++k)
      stat(k, 0);
}

void FolderWalker::WalkFolder(const QueuedFolder& folder, std::deque<QueuedFolder>* queue,
                              Ahead* ahead) {
  if (ahead != nullptr && !ahead->read) ahead = nullptr;
  const std::string& p = folder.path;
  if (IsPseudoPath(folder.Location())) {
    skipped_system_folders.insert(p);
    return;
  }
  std::unique_ptr<FolderListing> listing;
  bool opened;
  int open_error;
  if (ahead != nullptr) {
    listing = std::move(ahead->listing);
    opened = ahead->opened;
    open_error = ahead->error;
  } else {
    open_error = env_.OpenFolder(p, listing);
    opened = open_error == 0;
  }
  if (opened) {
    const FileInfo& self = listing->Info();
    // A folder reached a second time (a link or bind mount to it) is not walked again; this
    // also ends every link loop.
    if (!walked_folders_.insert({self.device, self.inode}).second) return;
    if (ahead != nullptr ? ahead->pseudo : OnPseudoFileSystem(folder, *listing)) {
      skipped_system_folders.insert(p);
      return;
    }
  }
  bool skip_files = protect_system && IsProtectedPath(folder.Location());
  if (skip_files) skipped_system_folders.insert(p);
  if (!skip_files) {
    if (on_new_path) on_new_path(*this, p, files.size());
    if (stop.stop_requested()) return;
  }
  if (!opened) {
    // An unreadable folder yields nothing and is named; the walk goes on.
    if (!skip_files && open_error != ENOENT) unreadable_folders.emplace_back(p, open_error);
    return;
  }

  uint64_t device = listing->Info().device;
  FolderContext context{p, SharedText(), IsPathUnder(p, desktop_folder)};
  // Entries are taken a chunk at a time: the files of a chunk are looked up first (on the
  // helper threads too, when there are enough of them), then every entry is handled in the
  // listing's order. A folder read ahead brings its first chunk.
  Chunk* chunk = ahead != nullptr ? &ahead->first : nullptr;
  bool more = true;
  while (more) {
    if (chunk == nullptr) {
      ReadChunk(*listing, skip_files, kChunk, chunk_);
      // Enough lookups are shared with the helpers, once they are done reading ahead.
      bool share =
          parallel != nullptr && parallel->Threads() > 1 && chunk_.asked.size() >= kParallelStats;
      if (share) FinishReadingNext();
      StatChunk(*listing, chunk_, share ? parallel : nullptr);
      chunk = &chunk_;
    }
    more = chunk->more;
    for (size_t i = 0; i < chunk->count; ++i) {
      DirEntry& entry = chunk->entries[i];
      Stated& st = chunk->stats[i];
      EntryKind kind = entry.kind;
      if (kind == EntryKind::Unknown) {
        if (st.err != 0) continue;
        kind = st.info.kind;
        st.named_ok = kind == EntryKind::File && !skip_files && PassesNameRules(entry);
      }
      if (kind == EntryKind::Folder) {
        if (queue != nullptr)
          queue->push_back(
              {p + entry.name + separator_, device, true,
               folder.real.empty() ? std::string() : folder.real + entry.name + separator_});
      } else if (kind == EntryKind::Link) {
        if (queue != nullptr) QueueLinkedFolder(folder, entry.name, *listing, *queue);
      } else if (kind == EntryKind::File && st.named_ok && st.err == 0) {
        ConsiderFile(context, entry, st.info);
      }
    }
    chunk = nullptr;
  }
}

void FolderWalker::QueueLinkedFolder(const QueuedFolder& parent, const std::string& name,
                                     FolderListing& listing, std::deque<QueuedFolder>& queue) {
  FileInfo target;
  // Only links to folders are subfolders; links to files and dangling links are left alone.
  if (listing.Stat(name, true, target) != 0 || target.kind != EntryKind::Folder) return;
  std::string s = parent.path + name + separator_;
  std::string t = ResolveLinkTarget(env_, s);
  if (t == s) {
    queue.push_back({s, listing.Info().device, true,
                     parent.real.empty() ? "" : parent.real + name + separator_});
    return;
  }
  // A link to one of its own ancestors, into the folder being walked, or into a start folder
  // would only lead to files that are reached anyway.
  const std::string& where = parent.Location();
  if (t.empty() || IsPathUnder(where + name + separator_, t) || IsPathUnder(t, where) ||
      IsUnderRoot(t))
    return;
  // The target passes the rules a start folder passes.
  if (IsPseudoPath(t) || (protect_system && IsProtectedPath(t))) {
    skipped_system_folders.insert(s);
    return;
  }
  followed_links.emplace(s, t);
  queue.push_back({s, listing.Info().device, true, t});
}

bool FolderWalker::PassesNameRules(const DirEntry& entry) const {
  const std::string& name = entry.name;
  if (!all_files_) {
    size_t dot = name.rfind('.');
    std::string pattern =
        "*" + (dot == std::string::npos ? std::string() : LowerAscii(name.substr(dot)));
    if (filters.count(pattern) == 0) return false;
  }
  if ((entry.attributes & kHiddenEntry) != 0 && !include_hidden) return false;
  if ((entry.attributes & kSystemEntry) != 0 && !include_system) return false;
  return true;
}

void FolderWalker::ConsiderFile(FolderContext& folder, DirEntry& entry, const FileInfo& info) {
  const std::string& name = entry.name;
  WalkEntry rec;
  rec.info = info;
  if (rec.info.kind != EntryKind::File) return;
  if (skip_empty_files && rec.info.size == 0) return;
  // Launchers on the desktop are shortcuts to other files, not files of their own.
  if (all_files_ && folder.under_desktop && name.size() >= 8 &&
      EqualsIgnoringAsciiCase(std::string_view(name).substr(name.size() - 8), ".desktop"))
    return;
  if (filter != nullptr && filter->enabled) {
    rec.name = name;
    bool hit = filter->Matches(FileFacts::Of(folder.path, rec));
    bool excluding = filter->mode == FilterMode::ExcludeMatches;
    bool left_out = excluding == hit;
    // The folders reported as skipped by the filter are those its folder criterion keeps out:
    // excluding, a folder under a filter folder whose files were left out; including only
    // matches, a folder outside every filter folder whose files were left out.
    if (left_out) {
      const std::vector<std::string>& filter_folders = filter->criteria.folders;
      bool under = false;
      for (const std::string& f : filter_folders)
        if (IsPathUnder(folder.path, f)) under = true;
      if (excluding ? under : (!under && !filter_folders.empty()))
        skipped_filter_folders.insert(folder.path);
      return;
    }
  }
  // A file with several names is reported under the first one met.
  if (rec.info.link_count > 1 && !seen_files_.insert({rec.info.device, rec.info.inode}).second)
    return;
  if (!first_device_) first_device_ = rec.info.device;
  if (rec.info.device != *first_device_) several_devices = true;

  if (on_new_file_event) {
    if (folder.text.empty()) folder.text = SharedText(folder.path);
    rec.name = std::move(entry.name);
    on_new_file_event(folder.text, rec);
  } else {
    files.push_back(folder.path + name);
  }
}

bool FolderWalker::IsPseudoPath(const std::string& path) const {
  for (const std::string& f : pseudo_folders)
    if (IsPathUnder(path, f)) return true;
  return false;
}

bool FolderWalker::IsSystemTree(const std::string& path) const {
  for (const std::string& f : system_folders) {
    if (!f.empty() && f.back() == '*') {
      if (IsPathUnder(path, std::string_view(f).substr(0, f.size() - 1))) return true;
    } else if (IsPathUnder(path, f)) {
      return true;
    }
  }
  return false;
}

bool FolderWalker::IsProtectedPath(const std::string& path) const {
  if (!IsPathUnder(path, profile)) {
    for (const std::string& h : other_users_homes)
      if (IsPathUnder(path, h)) return true;
    if (IsSystemTree(path)) return true;
  }
  for (const std::string& a : app_data_folders)
    if (IsPathUnder(path, a)) return true;
  return false;
}

bool FolderWalker::IsProtected(const std::string& path) {
  bool hit = IsProtectedPath(path);
  if (hit) skipped_system_folders.insert(path);
  return hit;
}

bool FolderWalker::IsUnderRoot(const std::string& path) const {
  for (const std::string& f : folders)
    if (IsPathUnder(path, f)) return true;
  return false;
}

}  // namespace quillane
