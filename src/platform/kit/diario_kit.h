#pragma once

#include "platform/kit/componentes.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// What the kit's components did in this process, as tests and support read it: every call with
// its arguments and reply (never a password), every mail, every print job and every file the kit
// wrote; and the failures of the kit's own devices that a test may ask for (a mail server, a
// printer, a mode switch). One journal serves every component of the process.
namespace kit {

QString nomeTipo(TipoDocumento tipo); // "NF-e", "CT-e", "MDF-e"

// One call of a component. Passwords are never among the arguments.
struct Chamada
{
    QDateTime quando;
    TipoDocumento componente = TipoDocumento::NFe;
    QString operacao;
    QStringList argumentos;
    QString resposta;
    QString erro; // the raised message, when it raised
};

struct Anexo
{
    QString caminho;
    QByteArray sha256; // hexadecimal
};

// One mail operation of a component, sent or failed.
struct Email
{
    QString servidor;
    int porta = 0;
    QString remetente;
    QString usuario;
    bool senhaInformada = false;
    QStringList para;
    QString endereco; // the address argument of the MDF-e operation
    QString cc;
    QString cco;
    QString assunto;
    QString corpo;
    QList<Anexo> anexos;
    bool enviado = false;
    QString erro;
};

struct Impressao
{
    TipoDocumento componente = TipoDocumento::NFe;
    QString impressora;
    QString chave;
    QString layout;
    int copias = 1;
};

class DiarioKit
{
public:
    // The journal in use: the one a DiarioEmUso installed, else the process's.
    static DiarioKit& atual();

    QList<Chamada> diario() const { return m_diario; }
    // The TX2 texts the components were given to convert.
    QStringList tx2Recebidos(TipoDocumento tipo) const;
    QList<Email> caixaSaida() const { return m_caixaSaida; }
    QList<Impressao> impressoes() const { return m_impressoes; }
    QStringList arquivosGravados() const { return m_arquivos; }

    // Failures a test asks for: mail to an address, a printer, a mode switch of a kind.
    void falharEmail(const QString& endereco, const QString& mensagem);
    void falharImpressao(const QString& impressora, const QString& mensagem);
    void falharTrocaModo(TipoDocumento tipo, const QString& mensagem);

    void registrar(const Chamada& chamada) { m_diario.append(chamada); }
    void registrar(const Email& email) { m_caixaSaida.append(email); }
    void registrar(const Impressao& impressao) { m_impressoes.append(impressao); }
    void registrarArquivo(const QString& caminho) { m_arquivos.append(caminho); }
    QString falhaEmail(const QString& endereco) const { return m_falhasEmail.value(endereco.trimmed().toLower()); }
    QString falhaImpressao(const QString& impressora) const { return m_falhasImpressao.value(impressora); }
    QString falhaTrocaModo(TipoDocumento tipo) const { return m_falhasTrocaModo.value(int(tipo)); }

private:
    QList<Chamada> m_diario;
    QList<Email> m_caixaSaida;
    QList<Impressao> m_impressoes;
    QStringList m_arquivos;
    QHash<QString, QString> m_falhasEmail;
    QHash<QString, QString> m_falhasImpressao;
    QHash<int, QString> m_falhasTrocaModo;
};

// Makes a journal the one in use while it lives (tests).
class DiarioEmUso
{
public:
    explicit DiarioEmUso(DiarioKit& diario);
    ~DiarioEmUso();
    DiarioEmUso(const DiarioEmUso&) = delete;
    DiarioEmUso& operator=(const DiarioEmUso&) = delete;

private:
    DiarioKit* m_anterior;
};

} // namespace kit
