#pragma once
// The edition of a folder's directory that requests are answered from. An edition is loaded whole
// (its five files from one set) and never changes; requests hold it by shared ownership, so a
// request reads one edition from start to end and an edition replaced by a build is let go when
// the last request that holds it ends.

#include "directory/big_array.h"
#include "directory/directory_store.h"
#include "search/choice.h"
#include "search/criteria.h"
#include "search/name_runs.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// An order of the edition: the table read from its index file with the store's rules (none for the
// file order), or why the file cannot be trusted.
struct TEditionOrder {
    std::shared_ptr<const TBigArray<std::int32_t>> Table;
    std::string Unreadable;
};

// The matches of a search: a selection as the core makes it, the few records of an exact phone
// found without a walk, or one page of a name search's matches with their count, kept where a
// request's memory is, not in pages of their own.
class TMatches {
public:
    TChoice& Selection() {
        few_.clear();
        useFew_ = false;
        return choice_;
    }
    void AssignFew(std::vector<std::int32_t> records) {
        few_ = std::move(records);
        first_ = 0;
        count_ = static_cast<std::int32_t>(few_.size());
        useFew_ = true;
    }
    // The matches from the one numbered first on, of count in all.
    void AssignPage(std::int32_t count, std::size_t first, std::vector<std::int32_t> records) {
        few_ = std::move(records);
        first_ = first;
        count_ = count;
        useFew_ = true;
    }
    std::int32_t GetCount() const { return useFew_ ? count_ : choice_.GetCount(); }
    // The record number at index, or -1 outside the matches held.
    std::int32_t Get(std::int32_t index) const {
        if (!useFew_)
            return choice_.Get(index);
        const auto i = static_cast<std::size_t>(index);
        return index < 0 || i < first_ || i - first_ >= few_.size() ? -1 : few_[i - first_];
    }
    // The matches held: all of them, or those of the page.
    TRecordNumbers Items() const {
        return useFew_ ? TRecordNumbers(std::span<const std::int32_t>(few_)) : choice_.Items();
    }

private:
    TChoice choice_;
    std::vector<std::int32_t> few_;
    std::size_t first_ = 0;
    std::int32_t count_ = 0;
    bool useFew_ = false;
};

class TEdition {
public:
    // Loads the five files of folder; the first error of the load is raised (an Exception, as
    // LoadErrorMessage words it) and nothing is kept. seen is FolderEditionId of the folder then.
    TEdition(const std::filesystem::path& folder, std::string seen);

    const TDirectoryStore& Store() const { return store_; }
    // The edition's name, made from its bytes: replicas serving copies of one edition give the
    // same, so a cursor one of them made is good at any of them.
    const std::string& Id() const { return id_; }
    // What the folder showed when it was loaded.
    const std::string& Seen() const { return seen_; }
    const TEditionOrder& Order(TSearchKind kind) const;
    // The digits of the longest phone, at least the six of the dialog's field.
    int PhoneDigits() const { return phoneDigits_; }
    // Whether the file order is by phone, as build writes it: an exact phone is then a run of it.
    bool PhoneSorted() const { return phoneSorted_; }

    // The search of criteria in the order of kind, as SearchDirectory makes it: all the matches,
    // or at least those from the one numbered from on, limit of them (a name search holds only
    // those).
    void Search(const TSearchCriteria& criteria, TSearchKind kind, std::size_t from, std::size_t limit,
                TMatches& matches) const;
    // The memory the name search's runs take (none when the orders do not allow them).
    std::size_t NameRunsBytes() const { return nameRuns_ ? nameRuns_->Bytes() : 0; }

private:
    TDirectoryStore store_;
    std::string seen_;
    std::string id_;
    TEditionOrder byName_, byAddress_, byPhone_;
    std::unique_ptr<const TNameRuns> nameRuns_;
    int phoneDigits_ = 6;
    bool phoneSorted_ = false;
};

// What names a folder's edition as it stands now: the set a build's folder shows and, for plain
// files too, each file's identity, size and time of change. Two loads of the same files give the
// same name; a build, or a file copied over, gives another.
std::string FolderEditionId(const std::filesystem::path& folder);

class TEditions {
public:
    // log receives a line when an edition is taken up or a new one cannot be loaded.
    TEditions(std::filesystem::path folder, std::function<void(const std::string&)> log);

    // Loads the first edition; raises what TEdition raises.
    void Load();
    // The edition a request is answered from: the current one, after taking up the folder's new
    // one when its files changed. A new edition that cannot be loaded is said once in the log and
    // the current one goes on.
    std::shared_ptr<const TEdition> Current();

private:
    std::filesystem::path folder_;
    std::function<void(const std::string&)> log_;
    std::shared_ptr<const TEdition> Served() const;
    void Serve(std::shared_ptr<const TEdition> edition);

    // When the folder is next looked at, in steady-clock nanoseconds.
    std::atomic<std::int64_t> nextLook_{0};
    mutable std::mutex serving_;  // held only to copy or replace current_
    std::shared_ptr<const TEdition> current_;
    std::mutex loading_;
    std::string failed_;  // the id of the folder that failed to load last, under loading_
};
