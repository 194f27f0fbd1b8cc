#pragma once

#include <QString>
#include <QVariant>
#include <memory>
#include <utility>
#include <vector>

// The e-mail queue: notifications become rows of MERVA.NOTIFICACAO with their attachments in
// MERVA.NOTIFICACAO_ANEXO; whatever sends the queue lies outside the module. The records and the
// queueing run without a window; the form TF_Notify (U_Notify.h) builds on them.
namespace billing {

// One message variable: the placeholder as written in subject and message ("<EMPRESA_CNPJ>") and
// its replacement.
struct TTag
{
    QVariant variavel;
    QVariant valor;
};

// The recipient entity of a notification with its message variables, in order (a lookup by
// placeholder ignores case and finds the first; duplicates are allowed).
class TEntidade
{
public:
    QVariant idEntidade;
    std::vector<TTag> ListaTags;

    void adicionarTag(const TTag& tag) { ListaTags.push_back(tag); }
    void adicionarTag(const QVariant& variavel, const QVariant& valor)
    {
        ListaTags.push_back({variavel, valor});
    }
    TTag* tag(const QString& variavel);
};

// One attachment. idEntidade empty or 0: it goes with every notification; an entity id: only with
// that entity's.
struct TAnexo
{
    QVariant nomeArquivo; // without folder: the key of attachment lists
    QVariant caminhoArquivo;
    QVariant tamanhoArquivo; // display text (getTamanhoArquivoFormatado)
    QVariant idEntidade;
};

// A list keyed by text, in insertion order (the keys may repeat).
template <typename T> using ListaChaveada = std::vector<std::pair<QString, std::shared_ptr<T>>>;

// One notification. Attachments may be shared with other notifications and with the form; each
// lives as long as its last holder. The entity exists from creation, so tags can be added at once;
// a caller may put its own entity in its place.
class TNotificacoes
{
public:
    QVariant chave;
    QVariant tabela;
    QVariant remetente;
    QVariant destinatario;
    QVariant assunto;
    QVariant mensagem;
    QVariant nome;
    QVariant codigoEmpresa;
    QVariant idProcesso;
    ListaChaveada<TAnexo> ListaAnexos;
    std::shared_ptr<TEntidade> Entidade = std::make_shared<TEntidade>();

    void adicionarAnexo(std::shared_ptr<TAnexo> anexo);
};

using ListaNotificacoes = ListaChaveada<TNotificacoes>;

// Queues every notification of the list, in order: its row and its attachments in one piece
// (together or not at all). A notification that fails shows "Erro ao gerar Notificação. Erro: "
// (or "Erro ao gerar Anexo Notificação. Erro: " for an attachment) with the message and the next
// one follows. True when every notification was queued; false for an empty list. A failure before
// a notification's row (its id, its values) ends the call and raises.
bool notificar(const ListaNotificacoes& pListaNotificacoes);

// Every occurrence of each tag's placeholder, ignoring case, replaced by its value as text, tag by
// tag in list order.
QString SubstituiVariavelMensagem(const std::vector<TTag>& ListaTags, const QString& mensagemOriginal);

// The size of a file in bytes; -1 when it is not found.
qint64 TamanhoArquivoBytes(const QString& arquivo);
// The size as shown: "1024 bytes", "1 Kb", "1,5 Mb", "2 Gb" (the module's decimal separator).
QString getTamanhoArquivoFormatado(const QString& Caminho);
QString tamanhoFormatado(qint64 bytes);

// The address check: at least 8 characters, one "@", a ".", no "." or "@" at either end or beside
// the "@", none of the refused characters.
bool validarEmail(const QString& email);
// The first problem of the list (message, sender, subject, recipient, each address) shown as a
// warning; false then.
bool validarListaDeEmail(const ListaNotificacoes& pListaNotificacoes);
// The recipients' addresses not yet registered for their entity (the notification's chave) under
// the process's kind, inserted in lower case; failures are passed over.
void cadastrarEmailsEntidade(const ListaNotificacoes& pListaNotificacoes, double idProcesso);
// The e-mail kind of a process: "FI" for 1, "CP" for 2, "PE" for any other.
QString tipoEmailProcesso(double idProcesso);

} // namespace billing
