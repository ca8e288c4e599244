// The save hub's page and the upload flow: warnings, the upload style, detection or the folder
// dialog, the check of the folder, and the job on the IO thread with its progress and cancel.
#include "gui/features/save_hub.h"

#include "actions/save_folder_review.h"
#include "actions/server_session.h"
#include "base/ostler_thread.h"
#include "gui/features/game_save_offer.h"
#include "gui/features/save_hub_worlds.h"
#include "gui/features/searched_places_list.h"
#include "gui/features/window_views.h"
#include "gui/toolkit/file_dialogs.h"
#include "gui/toolkit/modal_overlays.h"
#include "gui/toolkit/observable_controls.h"
#include "gui/toolkit/text_ids.h"
#include "saves/chosen_save_folder.h"
#include "saves/save_detection.h"
#include "saves/world_list.h"
#include "service/text_ids.h"
#include "service/user_message.h"
#include "skin/language_table.h"

#include <QAbstractButton>
#include <QDebug>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QStyle>

namespace quillet {
namespace {

constexpr char kNoAvatarWarning[] = "res_no_avatar_warning";
constexpr char kNextStep[] = "res_next_step";
constexpr char kUploadConfirmText[] = "res_upload_confirm_text";
constexpr char kConfirm[] = "res_confirm";
constexpr char kNoSaveTitle[] = "res_no_save_title";
constexpr char kMultiSaveTitle[] = "res_multi_save_title";
constexpr char kUploadPacking[] = "res_upload_packing";
constexpr char kUploadSending[] = "res_upload_sending";
constexpr char kUploadMegabytes[] = "res_upload_megabytes";
constexpr char kUploadKilobytes[] = "res_upload_kilobytes";
constexpr char kUploadSentWaiting[] = "res_upload_sent_waiting";
constexpr char kCloseDuringUpload[] = "res_close_during_upload";
constexpr char kCancelAndClose[] = "res_cancel_and_close";
constexpr char kSaveCheckFound[] = "res_save_check_found";
constexpr char kSaveCheckMore[] = "res_save_check_more";
constexpr char kUploadAnyway[] = "res_upload_anyway";
// The confirmation card has room for this many check lines; the rest are counted.
constexpr int kShownCheckLines = 2;
constexpr int kCountDownSeconds = 3;

QString Id(const char* id) { return QString::fromLatin1(id); }

// Bytes to mebibytes with one decimal, e.g. 1572864 bytes gives "1.5".
QString Megabytes(qint64 bytes) {
  return QString::number(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', 1);
}

QString SystemFolderPicker(QWidget* parent, const QString& initial_folder) {
  return ChooseFolder(parent, QString(), initial_folder);
}

}  // namespace

SaveHub::SaveHub(ServerSession& session, WindowViews& views, QWidget* layout)
    : QObject(layout), session_(session), views_(views), layout_(layout) {
  setObjectName(QStringLiteral("save_hub"));
  // The default picker asks views_ for the dialog parent at each call rather than once here.
  folder_picker_ = [this](const QString& initial) {
    return SystemFolderPicker(views_.DialogParent(), initial);
  };
  save_setting_host_ = LayoutControl(layout_, QStringLiteral("save_setting_host"));
  choose_local_path_host_ = LayoutControl(layout_, QStringLiteral("choose_local_path_host"));
  save_empty_host_ = LayoutControl(layout_, QStringLiteral("save_empty_host"));
  // The helper pages find their own controls in the same layout and are owned by the hub.
  searched_places_ = std::make_unique<SearchedPlacesList>(layout);
  world_list_ = std::make_unique<WorldListPage>(layout);
  upload_choice_ = std::make_unique<UploadChoicePage>(layout);
  rollback_host_ = LayoutControl(layout_, QStringLiteral("rollback_host"));
  rollback_item_host_ = LayoutControl<QScrollArea>(layout_, QStringLiteral("rollback_item_host"));
  choose_roolback_button_ =
      LayoutControl<QAbstractButton>(layout_, QStringLiteral("choose_roolback_button"));
  progress_bar_ = LayoutControl<QProgressBar>(layout_, QStringLiteral("upload_progress_bar"));
  progress_text_ = LayoutControl<QLabel>(layout_, QStringLiteral("upload_progress_text"));
  cancel_upload_button_ =
      LayoutControl<QAbstractButton>(layout_, QStringLiteral("cancel_upload_button"));
  // The window's close and Esc: the layout's root is the window.
  layout->installEventFilter(this);
  // Progress that arrives after OnUploadDone has cleared uploading_ is dropped, so the hidden bar
  // is not written again.
  connect(&session_, &ServerSession::uploadProgress, this,
          [this](UploadPhase phase, qint64 done, qint64 total) {
            if (uploading_) ShowUploadProgress(phase, done, total);
          });
}

SaveHub::~SaveHub() {
  // The job keeps running on the IO thread; it stops at its next check and removes its archive.
  if (uploading_) session_.Cancel();
}

void SaveHub::Bind() {
  // Each of the three hub buttons closes the settings panel before its flow starts.
  auto hub_button = [this](const char* name, std::function<void()> flow) {
    Subscribe(LayoutControl(layout_, QString::fromLatin1(name)), QStringLiteral("click"),
              [this, flow = std::move(flow)] {
                save_setting_host_->hide();
                flow();
              });
  };
  hub_button("upload_save_btn", [this] { ShowUploadConfirmPage(); });
  hub_button("clear_remote_btn", [this] { ShowDeleteWarningPage(); });
  hub_button("restore_remote_btn", [this] { FetchServerSaves(); });
  Subscribe(cancel_upload_button_, QStringLiteral("click"), [this] { CancelUpload(); });
  Subscribe(LayoutControl(layout_, QStringLiteral("save_setting_button")), QStringLiteral("click"),
            [this] { save_setting_host_->show(); });
  Subscribe(LayoutControl(layout_, QStringLiteral("close_save_setting_host_button")),
            QStringLiteral("click"), [this] { save_setting_host_->hide(); });
}

void SaveHub::SetFolderPicker(FolderPicker picker) { folder_picker_ = std::move(picker); }

// While an upload runs, a close is refused and a question is asked instead, unless the owner
// already chose to cancel and close.
bool SaveHub::eventFilter(QObject* watched, QEvent* event) {
  if (watched == layout_ && event->type() == QEvent::Close && uploading_) {
    if (!close_after_upload_) {
      // Ignoring the event keeps the window open; returning true stops it from reaching the
      // window.
      event->ignore();
      AskToCloseDuringUpload();
      return true;
    }
    // Reached when a close arrives while close_after_upload_ is set and the job still runs: the
    // close goes ahead and the job is told to stop.
    qInfo() << "The window closes during an upload; cancelling it";
    session_.Cancel();
  }
  // Esc is consumed only when CloseTopPage hid one of the hub's pages; otherwise the event goes on
  // as usual.
  if (watched == layout_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && CloseTopPage())
    return true;
  return QObject::eventFilter(watched, event);
}

bool SaveHub::CloseTopPage() {
  // Only one of the hub's own pages; the pop-up or the busy layer above them keeps Esc.
  QWidget* top = views_.TopOverlay();
  // The six pages checked are the hub's own, so a confirmation or busy layer on top returns false.
  if (!top ||
      !(top == save_setting_host_ || top == choose_local_path_host_ || top == save_empty_host_ ||
        top == rollback_host_ || top == world_list_->page() || top == upload_choice_->page()))
    return false;
  top->hide();
  return true;
}

void SaveHub::ShowPage(QWidget* page) {
  page->show();
  page->raise();
}

void SaveHub::ShowUploadConfirmPage() {
  // No question is shown when ReadyForServerAction refuses.
  if (!ReadyForServerAction(session_, views_)) return;
  views_.Confirm(
      Confirmation(Id(kNoAvatarWarning), Id(kNextStep), [this] { ShowUploadConfirmPage2(); }));
}

// The second of the two questions: it has the count-down and, when a game save offer is set, its
// panel.
void SaveHub::ShowUploadConfirmPage2() {
  Confirmation question(
      Id(kUploadConfirmText), Id(kConfirm), [this] { ShowChooseUploadStylePage(); },
      kCountDownSeconds);
  if (save_offer_) question.panel = save_offer_->Panel();
  views_.Confirm(std::move(question));
}

// The page's buttons are subscribed each time it is shown; both choices hide the page before going
// on.
void SaveHub::ShowChooseUploadStylePage() {
  ShowPage(choose_local_path_host_);
  Subscribe(LayoutControl(layout_, QStringLiteral("cancel_choose_local_path_button")),
            QStringLiteral("click"), [this] { choose_local_path_host_->hide(); });
  Subscribe(LayoutControl(layout_, QStringLiteral("auto_detect_button")), QStringLiteral("click"),
            [this] {
              choose_local_path_host_->hide();
              DetectAndUpload();
            });
  Subscribe(LayoutControl(layout_, QStringLiteral("manual_choose_button")), QStringLiteral("click"),
            [this] {
              choose_local_path_host_->hide();
              ChooseSaveFolder();
            });
}

void SaveHub::DetectAndUpload() {
  // Three outcomes: exactly one save is uploaded at once, none opens the empty page with the
  // places searched, several open the world list.
  const SaveSearch search = SearchLocalSaves(DefaultHomeFolder(), UserSaveSearchFolders());
  if (const QString only = search.only_save(); !only.isEmpty()) {
    DoUpload(only);
  } else if (search.saves.isEmpty()) {
    ShowUploadEmptyPage(true, search.searched);
  } else {
    // Several: listed newest first, each chosen by a click; the folder dialog is still offered.
    world_list_->Show(
        DescribeWorlds(search.saves), [this](const QString& folder) { DoUpload(folder); },
        [this] { ChooseSaveFolder(); });
  }
}

void SaveHub::ShowUploadEmptyPage(bool none_found, const QList<SearchedPlace>& searched) {
  // none_found picks the title; false shows the title for several saves instead.
  SetTextId(LayoutControl(layout_, QStringLiteral("save_empty_title_label")),
            Id(none_found ? kNoSaveTitle : kMultiSaveTitle));
  searched_places_->Show(searched);
  for (const char* name : {"cancel_save_empty_button", "cancel_save_empty_button2"})
    Subscribe(LayoutControl(layout_, QString::fromLatin1(name)), QStringLiteral("click"),
              [this] { save_empty_host_->hide(); });
  Subscribe(LayoutControl(layout_, QStringLiteral("choose_file_button")), QStringLiteral("click"),
            [this] {
              save_empty_host_->hide();
              ChooseSaveFolder();
            });
  ShowPage(save_empty_host_);
}

void SaveHub::ChooseSaveFolder() {
  // Without a picker, or when the dialog is cancelled, the folder is empty and nothing happens.
  const QString folder = folder_picker_ ? folder_picker_(InitialSaveFolder()) : QString();
  if (folder.isEmpty()) return;
  // Offered again next time, also when it turns out not to be a world: it is where the user looks.
  QString error;
  // A failure to remember is only logged; the upload still goes ahead.
  if (!RememberSaveFolder(folder, &error))
    qWarning().noquote() << "The chosen folder is not remembered:" << error;
  DoUpload(folder);
}

void SaveHub::DoUpload(const QString& save_folder) {
  if (uploading_) return;  // the busy layer covers the window while a job runs
  // One read of the folder; the session packs exactly what it judged.
  const Review review = SaveFolderReview::Make(save_folder);
  // Order of the checks: a refusal ends the flow; otherwise the choice page, which lists the
  // warnings itself; otherwise a question about the warnings; otherwise the upload starts at once.
  if (const std::optional<ActionOutcome> refused = review->refusal()) {
    views_.ShowOutcome(*refused);
    return;
  }
  if (review->asks_before_upload()) {
    // The review is held by shared_ptr in the callback so it lives until the choice is made;
    // WithFilter gives the review that is uploaded.
    upload_choice_->Show(*review, [this, review](const PackFilter& filter) {
      StartUpload(review->WithFilter(filter));
    });
    return;
  }
  if (!review->warnings().isEmpty()) {
    ShowCheckWarnings(review);
    return;
  }
  StartUpload(review);
}

void SaveHub::ShowCheckWarnings(const Review& review) {
  // The card's title and its first line use the same text id.
  Confirmation question(Id(kSaveCheckFound), Id(kUploadAnyway),
                        [this, review] { StartUpload(review); });
  const QStringList warnings = review->warnings();
  QStringList lines{LanguageText(Id(kSaveCheckFound))};
  // At most kShownCheckLines bullets; e.g. 5 warnings give the heading, two bullets and a "more"
  // line with 3.
  for (qsizetype i = 0; i < warnings.size() && i < kShownCheckLines; ++i)
    lines << QStringLiteral("\u2022 ") + warnings[i];
  if (warnings.size() > kShownCheckLines)
    lines << FormatPercentText(LanguageText(Id(kSaveCheckMore)),
                               static_cast<int>(warnings.size() - kShownCheckLines));
  // File names come from the disk: shown as plain text, the whole list as the tool tip.
  question.lines = lines.join(u'\n');
  question.tip = warnings.join(u'\n');
  views_.Confirm(std::move(question));
}

void SaveHub::StartUpload(const Review& review) {
  // Set first so that DoUpload refuses a second job and the window's close asks before going.
  uploading_ = true;
  views_.ShowBusy(BusyView::kLayer, true);
  // The bar starts at zero in the packing stage before any progress signal has arrived.
  ShowUploadProgress(UploadPhase::kPacking, 0, 0);
  SetProgressVisible(true);
  UploadRequest request(review->folder(), review->filter());
  request.review = review;
  // SendOffered receives the save offer, which may be null, with the upload call and the
  // completion handler.
  SendOffered(
      save_offer_, [this, request](ServerSession::Done done) { session_.Upload(request, done); },
      BindWeak(this, [this](const ActionOutcome& outcome) { OnUploadDone(outcome); }));
}

void SaveHub::CancelUpload() {
  if (!uploading_) return;
  session_.Cancel();
  // Disabled so that only one cancel is sent; SetProgressVisible enables it again at the next
  // start.
  cancel_upload_button_->setEnabled(false);
}

void SaveHub::AskToCloseDuringUpload() {
  views_.Confirm(Confirmation(Id(kCloseDuringUpload), Id(kCancelAndClose), [this] {
    // The upload may have ended while the question was open; then the window closes at once.
    if (!uploading_) {
      views_.CloseWindow();
      return;
    }
    // The window closes once the upload has stopped and told what became of it (within a
    // second), so that a cancel after the last byte still starts the cool-down.
    close_after_upload_ = true;
    CancelUpload();
  }));
}

void SaveHub::ShowUploadProgress(UploadPhase phase, qint64 done, qint64 total) {
  // Per mille of the bytes done, clamped to 0..1000; e.g. 300 of 1200 gives 250 and the text shows
  // 25%. With total 0 it stays 0.
  const int permille =
      total > 0 ? static_cast<int>(std::clamp<qint64>(done * 1000 / total, 0, 1000)) : 0;
  progress_bar_->setValue(permille);
  // Packing, sending and sent have their own texts; any other phase shows the waiting-for-answer
  // text.
  const char* stage_id = phase == UploadPhase::kPacking   ? kUploadPacking
                         : phase == UploadPhase::kSending ? kUploadSending
                         : phase == UploadPhase::kSent    ? kUploadSentWaiting
                                                          : text_ids::kWaitingForAnswer;
  const QString stage = LanguageText(Id(stage_id));
  // Stage, two spaces and the whole percent on the first line; the size text on the second.
  SetLiteralText(
      progress_text_,
      QStringLiteral("%1  %2%\n%3").arg(stage).arg(permille / 10).arg(UploadSizeText(done, total)));
}

void SaveHub::SetProgressVisible(bool visible) {
  progress_bar_->setVisible(visible);
  progress_text_->setVisible(visible);
  cancel_upload_button_->setVisible(visible);
  // Enabling it with the show undoes the disable left by an earlier cancel.
  cancel_upload_button_->setEnabled(visible);
}

// The outcome is not read here; this only clears the upload state and closes the window when the
// owner asked for it.
void SaveHub::OnUploadDone(const ActionOutcome&) {
  uploading_ = false;
  SetProgressVisible(false);
  views_.ShowBusy(BusyView::kLayer, false);
  // uploading_ is already false, so the close that follows passes the event filter.
  if (close_after_upload_) views_.CloseWindow();
}

QString UploadSizeText(qint64 done, qint64 total) {
  constexpr qint64 kMegabyte = 1024 * 1024;
  // The unit follows the total: at 1048576 bytes or more both numbers are in megabytes, below that
  // both are in kilobytes, e.g. 524288 gives "512.0".
  if (total >= kMegabyte)
    return FillStringPlaceholders(LanguageText(Id(kUploadMegabytes)),
                                  {Megabytes(done), Megabytes(total)});
  auto kilobytes = [](qint64 bytes) {
    return QString::number(static_cast<double>(bytes) / 1024.0, 'f', 1);
  };
  return FillStringPlaceholders(LanguageText(Id(kUploadKilobytes)),
                                {kilobytes(done), kilobytes(total)});
}

}  // namespace quillet
