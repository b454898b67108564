// Checks that a reply or note comes from the connection it names, by asking this desktop's
// file server where that connection is and who is logged in on it. No question is ever waited
// for: the shell asks on a thread of its own and the answer comes back to the receive
// notification window, as IPX completions do. Until then the reply or note is held (a small
// table of each); a desktop's own replies need no question at all.
//
// A confirmation holds until the server says otherwise (no such connection, or someone else's
// now) or this workstation's login changes; it is asked again in the background at most once per
// desktop every 10 minutes. A question the server leaves unanswered is no verdict: a confirmed
// desktop stays confirmed, and one not yet confirmed is shown as it would be without the check
// (its replies count) while its notes wait for a real confirmation; it is asked again when it
// sends something 10 s or more later. Only a refusal hides a desktop.
//
// Unknown senders cost the server a question each, so questions are rationed: a burst of
// QUESTION_BURST (a fresh saver asks about every desktop of a full segment in its first check),
// then one every QUESTION_INTERVAL ms whatever arrives; a sender beyond the ration is dropped and
// counts again when it next sends.
#include <cstring>

#include "netware/netware.h"
#include "protocol/protocol.h"
#include "scene/scene.h"
#include "port_additions.h"

#define SENDER_CHECK_SLOTS 512
#define SENDER_QUESTIONS 256
#define HELD_NOTES 8
#define CONFIRMATION_REFRESH 600000
#define REFUSAL_LIFETIME 60000
#define UNANSWERED_RETRY 10000
#define QUESTION_LOST_AFTER 60000
#define NOTE_WAIT_LIMIT 60000
#define QUESTION_BURST 256
#define QUESTION_INTERVAL 250

#define CHECK_ASKED 0
#define CHECK_CONFIRMED 1
#define CHECK_REFUSED 2
#define CHECK_UNANSWERED 3

typedef struct tagSenderCheck {
    BOOL used;
    int state;
    BOOL asking;
    DWORD connectionNumber;
    BYTE sourceAddress[SOURCE_ADDRESS_SIZE];
    char loginName[PACKET_NAME_SIZE];
    DWORD verdictTime;
    DWORD askTime;
    BOOL replyHeld;
    char heldLabel[LABEL_SIZE];
} SenderCheck;

typedef struct tagSenderQuestion {
    BOOL inUse;
    BOOL own;   // about this desktop's own connection
    DWORD generation;
    DWORD askTime;
    DWORD connectionNumber;
    BYTE sourceAddress[SOURCE_ADDRESS_SIZE];
    char loginName[PACKET_NAME_SIZE];
    NWCONNINFOREQUEST request;
} SenderQuestion;

typedef struct tagHeldNote {
    BOOL used;
    DWORD heldTime;
    DWORD connectionNumber;
    BYTE sourceAddress[SOURCE_ADDRESS_SIZE];
    char loginName[PACKET_NAME_SIZE];
    char label[PACKET_NAME_SIZE];
    char message[ARRIVED_MESSAGE_SIZE];
} HeldNote;

static SenderCheck senderChecks[SENDER_CHECK_SLOTS];
static SenderQuestion senderQuestions[SENDER_QUESTIONS];
static HeldNote heldNotes[HELD_NOTES];
static DWORD checkGeneration;

// The question ration: questions that may go out now, and when it was last topped up.
typedef struct tagQuestionRation {
    BOOL started;
    DWORD left;
    DWORD toppedUp;
} QuestionRation;

static QuestionRation questionRation;

// This desktop's own login, when the server did not answer for it at start: asked about in the
// background until a real answer comes.
typedef struct tagOwnConfirmation {
    BOOL pending;
    BOOL asking;
    DWORD askTime;
} OwnConfirmation;

static OwnConfirmation ownConfirmation;

static BOOL TakeQuestion(void)
{
    DWORD now;
    DWORD earned;

    now = GetCurrentTime();
    if (!questionRation.started) {
        questionRation.started = TRUE;
        questionRation.left = QUESTION_BURST;
        questionRation.toppedUp = now;
    }
    earned = (DWORD)(now - questionRation.toppedUp) / QUESTION_INTERVAL;
    if (earned > 0) {
        questionRation.left = questionRation.left + earned > QUESTION_BURST
                                  ? QUESTION_BURST
                                  : questionRation.left + earned;
        questionRation.toppedUp += earned * QUESTION_INTERVAL;
    }
    if (questionRation.left == 0)
        return FALSE;
    questionRation.left--;
    return TRUE;
}

static BOOL IsOwnSender(const BYTE* sourceAddress, DWORD connectionNumber, LPCSTR loginName)
{
    return connectionNumber == netIdentity.connectionNumber && netIdentity.loginName[0] != '\0' &&
           lstrcmpi(loginName, netIdentity.loginName) == 0 &&
           memcmp(sourceAddress, netIdentity.internetAddress, SOURCE_ADDRESS_SIZE) == 0;
}

static BOOL SameSender(const BYTE* address, DWORD number, LPCSTR name, const BYTE* otherAddress,
                       DWORD otherNumber, LPCSTR otherName)
{
    return number == otherNumber && memcmp(address, otherAddress, SOURCE_ADDRESS_SIZE) == 0 &&
           lstrcmpi(name, otherName) == 0;
}

static SenderCheck* FindSenderCheck(const BYTE* sourceAddress, DWORD connectionNumber,
                                    LPCSTR loginName)
{
    int i;

    for (i = 0; i < SENDER_CHECK_SLOTS; i++) {
        if (senderChecks[i].used &&
            SameSender(sourceAddress, connectionNumber, loginName, senderChecks[i].sourceAddress,
                       senderChecks[i].connectionNumber, senderChecks[i].loginName))
            return &senderChecks[i];
    }
    return NULL;
}

static void DropHeldNotes(const SenderCheck* check)
{
    int i;

    for (i = 0; i < HELD_NOTES; i++) {
        if (heldNotes[i].used && SameSender(check->sourceAddress, check->connectionNumber,
                                            check->loginName, heldNotes[i].sourceAddress,
                                            heldNotes[i].connectionNumber, heldNotes[i].loginName))
            heldNotes[i].used = FALSE;
    }
}

static void FreeSenderCheck(SenderCheck* check)
{
    DropHeldNotes(check);
    memset(check, 0, sizeof(*check));
}

// A free slot, else the refusal whose verdict is oldest, else the oldest confirmation; never one
// with a question out. Confirmations go last, so that a flood of forged senders cannot push a
// confirmed desktop out while the server cannot confirm it again.
static SenderCheck* NewSenderCheck(void)
{
    SenderCheck* oldest;
    SenderCheck* check;
    DWORD now;
    int i;

    oldest = NULL;
    now = GetCurrentTime();
    for (i = 0; i < SENDER_CHECK_SLOTS; i++) {
        check = &senderChecks[i];
        if (!check->used)
            return check;
        if (check->asking)
            continue;
        if (oldest == NULL ||
            (oldest->state == CHECK_CONFIRMED && check->state != CHECK_CONFIRMED) ||
            ((oldest->state == CHECK_CONFIRMED) == (check->state == CHECK_CONFIRMED) &&
             (DWORD)(now - check->verdictTime) > (DWORD)(now - oldest->verdictTime)))
            oldest = check;
    }
    if (oldest != NULL)
        FreeSenderCheck(oldest);
    return oldest;
}

// Sends a question about a connection; NULL when it cannot go out now.
static SenderQuestion* PostQuestion(DWORD connectionNumber, const BYTE* sourceAddress,
                                    LPCSTR loginName)
{
    SenderQuestion* question;
    int i;

    // The shell answers every question within 750 ms and touches its block no more once it has
    // posted the answer, so a slot still taken a minute on lost its answer and may be used.
    question = NULL;
    for (i = 0; i < SENDER_QUESTIONS; i++) {
        if (!senderQuestions[i].inUse ||
            (DWORD)(GetCurrentTime() - senderQuestions[i].askTime) > QUESTION_LOST_AFTER) {
            question = &senderQuestions[i];
            break;
        }
    }
    if (question == NULL || ipxEndpoint.receiveNotifyWindow == 0 || !TakeQuestion())
        return NULL;
    memset(question, 0, sizeof(*question));
    question->generation = checkGeneration;
    question->askTime = GetCurrentTime();
    question->connectionNumber = connectionNumber;
    memcpy(question->sourceAddress, sourceAddress, SOURCE_ADDRESS_SIZE);
    lstrcpyn(question->loginName, loginName, sizeof(question->loginName));
    question->request.connectionNumber = connectionNumber;
    question->request.notifyWindow = ipxEndpoint.receiveNotifyWindow;
    question->request.notifyMessage = WM_SENDERCHECKED;
    if (PostConnectionInformation(&question->request) != 0)
        return NULL;
    question->inUse = TRUE;
    return question;
}

// Sends the question about the check's connection; FALSE when it cannot go out now.
static BOOL AskFileServer(SenderCheck* check)
{
    if (PostQuestion(check->connectionNumber, check->sourceAddress, check->loginName) == NULL)
        return FALSE;
    check->asking = TRUE;
    check->askTime = GetCurrentTime();
    return TRUE;
}

// A note waits at most NOTE_WAIT_LIMIT ms for its sender's confirmation; a slot held longer
// is given to a new note.
static BOOL HoldNote(const SenderCheck* check, LPCSTR label, LPCSTR message)
{
    DWORD now;
    int i;

    now = GetCurrentTime();
    for (i = 0; i < HELD_NOTES; i++) {
        if (heldNotes[i].used && (DWORD)(now - heldNotes[i].heldTime) < NOTE_WAIT_LIMIT)
            continue;
        heldNotes[i].used = TRUE;
        heldNotes[i].heldTime = now;
        heldNotes[i].connectionNumber = check->connectionNumber;
        memcpy(heldNotes[i].sourceAddress, check->sourceAddress, SOURCE_ADDRESS_SIZE);
        lstrcpyn(heldNotes[i].loginName, check->loginName, sizeof(heldNotes[i].loginName));
        lstrcpyn(heldNotes[i].label, label, sizeof(heldNotes[i].label));
        lstrcpyn(heldNotes[i].message, message, sizeof(heldNotes[i].message));
        return TRUE;
    }
    return FALSE;
}

int CheckSender(const BYTE* sourceAddress, DWORD connectionNumber, LPCSTR loginName,
                LPCSTR heldLabel, LPCSTR heldMessage)
{
    SenderCheck* check;
    DWORD now;

    if (IsOwnSender(sourceAddress, connectionNumber, loginName))
        return SENDER_GENUINE;
    now = GetCurrentTime();
    check = FindSenderCheck(sourceAddress, connectionNumber, loginName);
    if (check != NULL && check->state == CHECK_CONFIRMED) {
        if (!check->asking && (DWORD)(now - check->verdictTime) >= CONFIRMATION_REFRESH &&
            (DWORD)(now - check->askTime) >= UNANSWERED_RETRY)
            AskFileServer(check);
        return SENDER_GENUINE;
    }
    if (check != NULL && check->state == CHECK_UNANSWERED) {
        // Shown as without the check; a note waits for a real confirmation.
        if (!check->asking && (DWORD)(now - check->askTime) >= UNANSWERED_RETRY)
            AskFileServer(check);
        if (heldMessage == NULL)
            return SENDER_GENUINE;
        if (!HoldNote(check, heldLabel, heldMessage))
            return SENDER_UNCHECKED;
        return SENDER_WAITING;
    }
    if (check != NULL && check->state == CHECK_REFUSED) {
        if ((DWORD)(now - check->verdictTime) < REFUSAL_LIFETIME)
            return SENDER_REFUSED;
        FreeSenderCheck(check);
        check = NULL;
    }
    if (check == NULL) {
        check = NewSenderCheck();
        if (check == NULL)
            return SENDER_UNCHECKED;
        check->used = TRUE;
        check->state = CHECK_ASKED;
        check->connectionNumber = connectionNumber;
        memcpy(check->sourceAddress, sourceAddress, SOURCE_ADDRESS_SIZE);
        lstrcpyn(check->loginName, loginName, sizeof(check->loginName));
        check->verdictTime = now;
        if (!AskFileServer(check)) {
            FreeSenderCheck(check);
            return SENDER_UNCHECKED;
        }
    }
    if (heldMessage != NULL) {
        if (!HoldNote(check, heldLabel, heldMessage))
            return SENDER_UNCHECKED;
    } else if (heldLabel != NULL) {
        check->replyHeld = TRUE;
        lstrcpyn(check->heldLabel, heldLabel, sizeof(check->heldLabel));
    }
    return SENDER_WAITING;
}

// A connection number belongs to one desktop at a time: once another sender is confirmed for
// it, earlier confirmations of that number are gone.
static void DropFormerHolders(const SenderCheck* confirmed)
{
    int i;

    for (i = 0; i < SENDER_CHECK_SLOTS; i++) {
        if (&senderChecks[i] != confirmed && senderChecks[i].used && !senderChecks[i].asking &&
            senderChecks[i].connectionNumber == confirmed->connectionNumber)
            FreeSenderCheck(&senderChecks[i]);
    }
}

static void ReleaseHeld(SenderCheck* check)
{
    char label[LABEL_SIZE];
    int i;

    if (check->replyHeld) {
        check->replyHeld = FALSE;
        lstrcpyn(label, check->heldLabel, sizeof(label));
        AcceptReply(label);
    }
    for (i = 0; i < HELD_NOTES; i++) {
        if (heldNotes[i].used &&
            SameSender(check->sourceAddress, check->connectionNumber, check->loginName,
                       heldNotes[i].sourceAddress, heldNotes[i].connectionNumber,
                       heldNotes[i].loginName)) {
            heldNotes[i].used = FALSE;
            DeliverNote(heldNotes[i].label, heldNotes[i].message);
        }
    }
}

static BOOL AnswerConfirms(const SenderQuestion* answered)
{
    return answered->request.objectName[0] != '\0' &&
           lstrcmpi(answered->request.objectName, answered->loginName) == 0 &&
           memcmp(answered->request.networkNumber, answered->sourceAddress, 4) == 0 &&
           memcmp(answered->request.nodeAddress, answered->sourceAddress + 4, 6) == 0;
}

// Takes a refused sender's label out of the PeerList, unless the same label is confirmed for
// another sender: a forger refused for a genuine desktop's label must not hide that desktop.
static void WithdrawReply(const SenderCheck* check)
{
    char formatted[1024];
    char label[LABEL_SIZE];
    LRESULT index;
    int i;

    for (i = 0; i < SENDER_CHECK_SLOTS; i++) {
        if (&senderChecks[i] != check && senderChecks[i].used &&
            senderChecks[i].state == CHECK_CONFIRMED &&
            senderChecks[i].connectionNumber == check->connectionNumber &&
            lstrcmpi(senderChecks[i].loginName, check->loginName) == 0)
            return;
    }
    if (IsOwnSender(netIdentity.internetAddress, check->connectionNumber, check->loginName))
        return;

    wsprintf(formatted, PEER_LABEL_FORMAT, (LPSTR)check->loginName, check->connectionNumber);
    lstrcpyn(label, formatted, sizeof(label));
    index = SendMessage(ipxEndpoint.PeerList, LB_FINDSTRINGEXACT, (WPARAM)-1,
                        (LPARAM)FarAddress(label));
    if (index != LB_ERR)
        SendMessage(ipxEndpoint.PeerList, LB_DELETESTRING, (WPARAM)index, 0);
}

static void OwnLoginAnswered(WORD completionCode, const SenderQuestion* answered)
{
    ownConfirmation.asking = FALSE;
    if (completionCode == NWNET_SUCCESS && AnswerConfirms(answered)) {
        ownConfirmation.pending = FALSE;
        return;
    }
    if (completionCode == NWNET_SUCCESS || completionCode == NWNET_NO_SUCH_CONNECTION) {
        ownConfirmation.pending = FALSE;
        OwnLoginRefused();
    }
    // No answer: asked again at the next network check.
}

void ConfirmOwnLogin(BOOL needed)
{
    SenderQuestion* question;

    if (needed)
        ownConfirmation.pending = TRUE;
    if (!ownConfirmation.pending ||
        (ownConfirmation.asking &&
         (DWORD)(GetCurrentTime() - ownConfirmation.askTime) <= QUESTION_LOST_AFTER))
        return;
    question = PostQuestion(netIdentity.connectionNumber, netIdentity.internetAddress,
                            netIdentity.loginName);
    if (question == NULL)
        return;
    question->own = TRUE;
    ownConfirmation.asking = TRUE;
    ownConfirmation.askTime = GetCurrentTime();
}

void SenderCheckAnswered(WORD completionCode, LPARAM farAddress)
{
    SenderQuestion* question;
    SenderQuestion answered;
    NWCONNINFOREQUEST* request;
    SenderCheck* check;
    BOOL genuine;
    char label[LABEL_SIZE];
    int i;

    question = NULL;
    request = (NWCONNINFOREQUEST*)FarPointer((DWORD)farAddress);
    for (i = 0; i < SENDER_QUESTIONS; i++) {
        if (senderQuestions[i].inUse && &senderQuestions[i].request == request)
            question = &senderQuestions[i];
    }
    if (question == NULL)
        return;
    answered = *question;
    memset(question, 0, sizeof(*question));
    if (answered.generation != checkGeneration)
        return;
    if (answered.own) {
        OwnLoginAnswered(completionCode, &answered);
        return;
    }
    check = FindSenderCheck(answered.sourceAddress, answered.connectionNumber, answered.loginName);
    if (check == NULL)
        return;
    check->asking = FALSE;
    if (completionCode == NWNET_SUCCESS) {
        genuine = AnswerConfirms(&answered);
    } else if (completionCode == NWNET_NO_SUCH_CONNECTION) {
        genuine = FALSE;
    } else {
        // No verdict: a confirmation stands; a desktop not yet confirmed is shown as it would be
        // without the check, and its notes go on waiting.
        if (check->state != CHECK_CONFIRMED) {
            check->state = CHECK_UNANSWERED;
            if (check->replyHeld) {
                check->replyHeld = FALSE;
                lstrcpyn(label, check->heldLabel, sizeof(label));
                AcceptReply(label);
            }
        }
        return;
    }
    check->verdictTime = GetCurrentTime();
    if (!genuine) {
        // A desktop already shown (confirmed before, or shown while the server was silent)
        // goes at once.
        WithdrawReply(check);
        check->state = CHECK_REFUSED;
        check->replyHeld = FALSE;
        DropHeldNotes(check);
        return;
    }
    check->state = CHECK_CONFIRMED;
    DropFormerHolders(check);
    ReleaseHeld(check);
}

BOOL FindSenderAddress(DWORD connectionNumber, LPCSTR loginName, BYTE* address)
{
    int i;

    if (connectionNumber == netIdentity.connectionNumber &&
        lstrcmpi(loginName, netIdentity.loginName) == 0) {
        memcpy(address, netIdentity.internetAddress, 12);
        return TRUE;
    }
    for (i = 0; i < SENDER_CHECK_SLOTS; i++) {
        if (senderChecks[i].used && senderChecks[i].state == CHECK_CONFIRMED &&
            senderChecks[i].connectionNumber == connectionNumber &&
            lstrcmpi(senderChecks[i].loginName, loginName) == 0) {
            memset(address, 0, 12);
            memcpy(address, senderChecks[i].sourceAddress, SOURCE_ADDRESS_SIZE);
            return TRUE;
        }
    }
    return FALSE;
}

void ForgetSenderChecks(void)
{
    memset(senderChecks, 0, sizeof(senderChecks));
    memset(heldNotes, 0, sizeof(heldNotes));
    memset(&ownConfirmation, 0, sizeof(ownConfirmation));
    // Answers to questions already out belong to the checks just forgotten.
    checkGeneration++;
}

void EndSenderChecks(void)
{
    ForgetSenderChecks();
    memset(senderQuestions, 0, sizeof(senderQuestions));
    memset(&questionRation, 0, sizeof(questionRation));
}
