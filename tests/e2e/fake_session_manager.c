/* A session manager for the end-to-end scripts, on libSM: it takes clients,
 * asks each to save itself once it has registered, and writes the
 * RestartCommand each one sets to OUTPUT, one argument a line, then "." once
 * the client is done saving. SIGUSR1 asks every client for the save of a
 * logout (both kinds of data, shutdown, any interaction). The first line on
 * standard output is the SESSION_MANAGER value for the clients. Runs until
 * it is ended.
 * Usage: fake_session_manager OUTPUT */
#define _POSIX_C_SOURCE 200809L

#include <X11/ICE/ICElib.h>
#include <X11/ICE/ICEutil.h>
#include <X11/SM/SMlib.h>

#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static FILE* out;
/* Set in the signal handler and read in main's loop. The handler does nothing else because libSM
   and stdio calls are not safe inside a signal handler. */
static volatile sig_atomic_t logout;
/* Clients that have registered with the session, the ones a logout asks to save. */
static SmsConn clients[16];
static int nclients;

static void onUsr1(int sig)
{
    (void)sig;
    logout = 1;
}
/* Accepted ICE connections to be polled. One enters here before its client registers, so this list
   can be longer than clients. */
static IceConn conns[16];
static int nconns;

/* Serves both as the host check of the listeners and as that of the session protocol, so a client
   gets in without an authentication cookie. */
static Bool anyHost(char* hostname)
{
    (void)hostname;
    return True;
}

static Status registerClient(SmsConn conn, SmPointer data, char* previousId)
{
    (void)data;
    /* A client that names an earlier id keeps it; only one without gets a new id. */
    char* id = previousId ? previousId : SmsGenerateClientID(conn);
    SmsRegisterClientReply(conn, id);
    if (nclients < 16)
        clients[nclients++] = conn;
    /* A new client saves itself once at its start, so the manager knows
     * how to restart it. */
    SmsSaveYourself(conn, SmSaveLocal, False, SmInteractStyleNone, False);
    /* Nonzero accepts the id; zero would have libSM report a bad previous id to the client. */
    return 1;
}

static void setProperties(SmsConn conn, SmPointer data, int count, SmProp** props)
{
    (void)conn;
    (void)data;
    for (int i = 0; i < count; ++i) {
        if (strcmp(props[i]->name, SmRestartCommand) == 0) {
            /* A "-" line opens each command: the values app, -x and 1 come out as the four lines
               "-", "app", "-x", "1". The values carry a length and need no closing NUL, hence the
               precision in the format. */
            fprintf(out, "-\n");
            for (int j = 0; j < props[i]->num_vals; ++j)
                fprintf(out, "%.*s\n", props[i]->vals[j].length, (char*)props[i]->vals[j].value);
        }
        SmFreeProperty(props[i]);
    }
    /* The callback owns the array as well as each property in it. */
    free(props);
    /* The process runs until it is ended from outside, so text left in the buffer would not reach
       a script reading the file meanwhile. */
    fflush(out);
}

static void saveYourselfDone(SmsConn conn, SmPointer data, Bool success)
{
    (void)conn;
    (void)data;
    /* A failed save ends with ". failed" instead of the bare ".". */
    fprintf(out, ".%s\n", success ? "" : " failed");
    fflush(out);
}

/* Granted at once, without waiting for the other clients to finish their first phase. */
static void phase2(SmsConn conn, SmPointer data)
{
    (void)data;
    SmsSaveYourselfPhase2(conn);
}

static void interactRequest(SmsConn conn, SmPointer data, int dialogType)
{
    (void)data;
    (void)dialogType;
    SmsInteract(conn);
}

/* A cancelled logout is not passed on: no client is told that the shutdown is off. */
static void interactDone(SmsConn conn, SmPointer data, Bool cancel)
{
    (void)conn;
    (void)data;
    (void)cancel;
}

static void saveYourselfRequest(
    SmsConn conn, SmPointer data, int saveType, Bool shutdown, int interactStyle, Bool fast, Bool global)
{
    (void)data;
    (void)global;
    SmsSaveYourself(conn, saveType, shutdown, interactStyle, fast);
}

static void closeConnection(SmsConn conn, SmPointer data, int count, char** reasons)
{
    (void)data;
    /* Taken first, since SmsCleanUp frees conn. */
    IceConn ice = SmsGetIceConnection(conn);
    SmFreeReasons(count, reasons);
    for (int i = 0; i < nclients; ++i) {
        /* The last entry fills the gap: with three clients, closing the first moves the third to
           index 0 and leaves two. */
        if (clients[i] == conn)
            clients[i] = clients[--nclients];
    }
    SmsCleanUp(conn);
    /* Without this the close would first be negotiated with the peer, which is already leaving. */
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
    for (int i = 0; i < nconns; ++i) {
        if (conns[i] == ice)
            conns[i] = conns[--nconns];
    }
}

static void deleteProperties(SmsConn conn, SmPointer data, int count, char** names)
{
    (void)conn;
    (void)data;
    for (int i = 0; i < count; ++i)
        free(names[i]);
    free(names);
}

static void getProperties(SmsConn conn, SmPointer data)
{
    (void)data;
    /* Properties are written out and not kept, so the answer is an empty list. */
    SmsReturnProperties(conn, 0, NULL);
}

static Status newClient(SmsConn conn, SmPointer data, unsigned long* mask, SmsCallbacks* cb, char** failure)
{
    (void)conn;
    (void)data;
    (void)failure;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask
        | SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask
        | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask
        | SmsGetPropertiesProcMask;
    /* Also leaves each manager_data NULL, which is the data the callbacks receive. A callback
       needs both its bit in the mask and its entry here. */
    memset(cb, 0, sizeof *cb);
    cb->register_client.callback = registerClient;
    cb->interact_request.callback = interactRequest;
    cb->interact_done.callback = interactDone;
    cb->save_yourself_request.callback = saveYourselfRequest;
    cb->save_yourself_phase2_request.callback = phase2;
    cb->save_yourself_done.callback = saveYourselfDone;
    cb->close_connection.callback = closeConnection;
    cb->set_properties.callback = setProperties;
    cb->delete_properties.callback = deleteProperties;
    cb->get_properties.callback = getProperties;
    return 1;
}

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = onUsr1;
    sigaction(SIGUSR1, &sa, NULL);
    out = fopen(argv[1], "w");
    if (!out)
        return 1;
    char error[256];
    if (!SmsInitialize("quillex-test", "1.0", newClient, NULL, anyHost, sizeof error, error)) {
        fprintf(stderr, "SmsInitialize: %s\n", error);
        return 1;
    }
    int count = 0;
    IceListenObj* listeners = NULL;
    if (!IceListenForConnections(&count, &listeners, sizeof error, error)) {
        fprintf(stderr, "IceListenForConnections: %s\n", error);
        return 1;
    }
    for (int i = 0; i < count; ++i)
        IceSetHostBasedAuthProc(listeners[i], anyHost);
    char* ids = IceComposeNetworkIdList(count, listeners);
    printf("%s\n", ids);
    /* Standard output to a pipe is buffered in blocks; a script waiting for this line would
       otherwise not get it. The listeners are already open, so clients can connect as soon as it
       is read. */
    fflush(stdout);
    for (;;) {
        /* At most 48 listeners and 16 connections, together 64. Listeners come first, so an index
           from count on is a connection. */
        struct pollfd fds[64];
        int n = 0;
        for (int i = 0; i < count && n < 48; ++i)
            fds[n++] = (struct pollfd) { IceGetListenConnectionNumber(listeners[i]), POLLIN, 0 };
        for (int i = 0; i < nconns; ++i)
            fds[n++] = (struct pollfd) { IceConnectionNumber(conns[i]), POLLIN, 0 };
        const int ready = poll(fds, (nfds_t)n, -1);
        /* Looked at before the result of poll, because the signal itself makes poll return -1.
           Clearing the flag before sending lets a signal that arrives meanwhile start another
           round. */
        if (logout) {
            logout = 0;
            for (int i = 0; i < nclients; ++i)
                SmsSaveYourself(clients[i], SmSaveBoth, True, SmInteractStyleAny, False);
            for (int i = 0; i < nconns; ++i)
                IceFlush(conns[i]);
        }
        /* After an interrupted poll the revents fields hold no results. */
        if (ready < 0)
            continue;
        for (int i = 0; i < count; ++i) {
            if (!(fds[i].revents & POLLIN))
                continue;
            IceAcceptStatus status;
            IceConn conn = IceAcceptConnection(listeners[i], &status);
            if (!conn || status != IceAcceptSuccess)
                continue;
            IceConnectStatus cs;
            /* Handles this connection's messages until its handshake is settled; the other clients
               wait meanwhile. */
            while ((cs = IceConnectionStatus(conn)) == IceConnectPending)
                IceProcessMessages(conn, NULL, NULL);
            if (cs == IceConnectAccepted && nconns < 16)
                conns[nconns++] = conn;
            else
                IceCloseConnection(conn);
        }
        for (int i = count; i < n; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            /* Looked up by descriptor, not by position: a client closed earlier in this pass has
               had its place in conns taken by the last one. */
            for (int c = 0; c < nconns; ++c) {
                if (IceConnectionNumber(conns[c]) == fds[i].fd) {
                    IceConn conn = conns[c];
                    /* Only a broken connection is dropped here; an orderly goodbye has already
                       been removed from conns by closeConnection, called from within
                       IceProcessMessages. */
                    if (IceProcessMessages(conn, NULL, NULL) == IceProcessMessagesIOError) {
                        IceSetShutdownNegotiation(conn, False);
                        IceCloseConnection(conn);
                        conns[c] = conns[--nconns];
                    }
                    break;
                }
            }
        }
    }
}
