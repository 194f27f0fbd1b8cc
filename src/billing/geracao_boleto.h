#pragma once

#include "billing/email_boleto.h"
#include "billing/faixa_nosso_numero.h"
#include "edoc_core/impressao_boleto.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

namespace db {
class DataSet;
class Query;
} // namespace db

namespace report {
class Report;
} // namespace report

namespace slip {
class TBolTitulo;
} // namespace slip

namespace billing {

class ValidacaoHomologacaoBoleto;

struct AgenciaBoleto;
struct BoletoPreenchido;
struct ChaveDivergencia;
struct ObservacaoBanco;
struct ParametrosBoleto;
struct RelacoesTitulo;

// The slip generation run of the slip form (TF_eDocImpressaoBoleto), without a window: for every
// selected receivable title it reuses the slip stored earlier or computes a new one with the slip
// engine, renders it to PDF, stores it, queues its e-mail and, at the end, opens or prints the
// run's slips as one merged PDF. The form is a shell over it; the document managers, the
// receivables screen and the benchmarks drive it alike.
class GeracaoBoleto : public QObject
{
    Q_OBJECT
public:
    explicit GeracaoBoleto(QObject* parent = nullptr);
    ~GeracaoBoleto() override;

    // --- what callers set -------------------------------------------------------------------------
    double Empresa = 0;
    int Imprimir = 1;                // 0: the merged file is shown instead of printed
    int Faturamento = 0;             // not 0: no merged print at the end of a run
    double ID_SERASA_PEFIN_ITEM = 0; // not 0: the slip is stored on that credit-bureau item
    // Run from the receivables screen: stops and missing configuration raise instead of showing a
    // dialog, and the configuration audit runs.
    bool ImpressaoBoletoPelaTelaTituloReceber = false;

    int EnviaBoletoApenasSeNaoExistir() const { return FEnviaBoletoApenasSeNaoExistir; }
    void SetEnviaBoletoApenasSeNaoExistir(int valor) { FEnviaBoletoApenasSeNaoExistir = valor; }

    // --- per-title state the audit and the outside component read ---------------------------------
    bool VDivergenciaHomologacao = false;
    QString V_PostoAgencia, V_DadosAgenciaBoleto, V_ObservacaoBoleto;
    QVariant Banco_Correspondente, conta_correspondente;
    double banco_NN = 0, sequencial_conta = 0;
    QString sql_boleto_laser, sql_boleto_avulso;

    // --- the queries -----------------------------------------------------------------------------
    db::Query* const Q_Impressao_Boleto_Laser;
    db::Query* const Q_Impressao_Boleto_Avulsa_Laser;
    db::Query* const Q_Parametros;
    db::Query* const Q_ParametrosFinanceiro;
    db::Query* const Q_DadosCedente;
    db::Query* const Q_Observacao_Banco;
    db::Query* const Q_AgenciaBoleto;
    db::Query* const Q_Duplicata;
    report::Report* const ppRpDuplicata;

    // The slip of the current title; every title starts from a fresh one.
    slip::TBolTitulo& BolBoleto() const { return *m_boleto; }

    // --- seams -----------------------------------------------------------------------------------
    // Shows the range warning; the form sets it to its window TF_MensagemNossoNumero.
    ExibeMensagemNossoNumero exibeMensagemNossoNumero;
    // Previews the divergences the configuration audit recorded for a title; the form sets it to
    // its report TF_Rel_DivergenciaHomologacao. Empty: the run stops on them without a preview.
    std::function<void(const ChaveDivergencia&)> exibeDivergenciasHomologacao;

    // --- operations ------------------------------------------------------------------------------
    // The managers' entry: origin "M" and operation "I" to show when the server-mode manager shows
    // its NFS-e page; origin "A" otherwise, operation "I" to show, "N" to send or re-send; value
    // option 0, today, no justification.
    bool GerenciarGeracaoBoleto(TOperacaoBoleto Operacao, bool Enviar, bool SomenteLinhaDigitavel);
    // The run. Origem "A": the titles of the notes in key list 9; other: the titles in key list 10.
    // Operacao "N" e-mails a stored slip again; other values reuse it for printing. True unless a
    // title's e-mail was not queued or the merged print failed.
    bool GerarBoleto(const QString& Origem, const QString& Operacao, int OpcaoValor, const QDate& DataBase,
                     const QString& Justificativa, bool regerar, bool Enviar, bool SomenteLinhaDigitavel);
    // The title's newest stored slip opened (Visualizar) or printed; false when there is none or
    // anything fails.
    bool ImprimeBoletoGerado(double SequencialTitulo, bool Visualizar);
    // Draws the title's nosso número (merva_fin.pkg_titulo_receber.geranossonumero) in a
    // transaction of its own, or under a savepoint of the caller's, which it never commits.
    void GeraNossoNumero(double SequencialTitulo);
    bool VerificaFaixaNossoNumero(const QVariant& banco, const QVariant& sequencialConta);
    bool GerarNotificacaoEnvioBoleto(double SequencialTitulo, const QString& Caminho, bool Enviar);
    // Q_Duplicata reopened over key list 8; true when it has rows.
    bool abrirDuplicatas();
    void fecharConsultas();

    // --- the print-only path (impressao_laser.cpp) ------------------------------------------------
    // The slips of the notes in key list 9 computed anew and printed (Imprimir not 0) or previewed
    // one by one, without PDF, storage or e-mail.
    void ImpressaoLaser();

private:
    struct Execucao;
    // What became of a title the run set out to generate: its new PDF (none for a component-account
    // title), or the note that another desktop had stored its slip meanwhile.
    struct TituloGerado
    {
        QString caminho;
        bool deOutraEstacao = false;
    };
    // Raised from the receivables screen; otherwise shown (textoDialogo when given) and aborted.
    [[noreturn]] void parar(const QString& mensagem, const QString& textoDialogo = QString()) const;
    void verificaMesclaPDF() const;
    void abreParametros(double codigoEmpresa, double empresaLocal);
    ParametrosBoleto parametrosBoleto(int OpcaoValor) const;
    // The current title claimed, then its nosso número, slip, stored PDF and queued e-mail, in one
    // transaction: a failure or a crash leaves the title whole or untouched, the run commits once
    // per title, and two desktops generating the same title make one slip.
    TituloGerado geraBoleto(Execucao& execucao, double sequencial);
    QString gravaBoleto(Execucao& execucao, const AgenciaBoleto& agencia);
    // Agency, nosso número and range check of the current title (its fields kept on the run);
    // false when the account uses the outside component (imprimeNoComponente prints it, after
    // the number is committed: the component is an outside call).
    bool numeraTitulo(AgenciaBoleto& agencia);
    void imprimeNoComponente(const AgenciaBoleto& agencia);
    // The range warnings of the titles numbered, shown once no transaction waits on them.
    void mostraAvisosFaixa();
    // The current title's slip filled on a fresh slip object.
    BoletoPreenchido preencheBoleto(const ParametrosBoleto& parametros, const AgenciaBoleto& agencia);
    ObservacaoBanco leObservacao();
    RelacoesTitulo leRelacoes() const;
    // The configuration audit of the current title (from the receivables screen): a divergence
    // is previewed and stops the run.
    void ValidaHomologacaoBoleto();
    ChaveDivergencia auditaHomologacao();
    void mostraDivergencias();
    // The outside component's slip of the current title (impressao_cobrebemx.cpp).
    void ImprimeBoletoCobreBemX(const AgenciaBoleto& agencia, const QString& nossoNumero);

    int FEnviaBoletoApenasSeNaoExistir = 0;
    QString Calculo_Mora, Calculo_Multa, Metodo_Faturamento;
    QString NumeroBoletoTitulo;
    double Seq_Titulo = 0, Codigo_Banco = 0;
    std::unique_ptr<slip::TBolTitulo> m_boleto;
    EmailBoleto m_email;
    std::vector<std::pair<QString, QVariant>> m_avisosFaixa;
    std::unique_ptr<ValidacaoHomologacaoBoleto> m_auditoria; // the current title's
};

} // namespace billing
