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
    // The outside slip component, for the accounts that use it (UTILIZA_COBREBEMX = 1): prints the
    // title's slip with the nosso número given. Empty while the component is not installed: such
    // a title is then reported and passed over.
    std::function<void(const db::DataSet& titulo, const QString& NumeroBoletoTitulo)> ImprimeBoletoCobreBemX;
    // The configuration audit of a title (from the receivables screen): true when a divergence
    // stops it. Empty: no audit.
    std::function<bool(const db::DataSet& titulo)> ValidaHomologacaoBoleto;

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

private:
    struct Execucao;
    [[noreturn]] void parar(const QString& mensagem) const;
    void verificaMesclaPDF() const;
    void abreParametros(double codigoEmpresa, double empresaLocal);
    QString geraBoleto(Execucao& execucao);

    int FEnviaBoletoApenasSeNaoExistir = 0;
    QString Calculo_Mora, Calculo_Multa, Metodo_Faturamento;
    QString NumeroBoletoTitulo;
    double Seq_Titulo = 0, Codigo_Banco = 0;
    std::unique_ptr<slip::TBolTitulo> m_boleto;
    EmailBoleto m_email;
};

} // namespace billing
