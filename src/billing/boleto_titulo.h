#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>

namespace db {
class DataSet;
} // namespace db

namespace slip {
class TBolTitulo;
} // namespace slip

// From one row of the slip form's title query to a filled slip: the slip's fields, the portfolio
// and observation rules, the instructions, the payer and the guarantor. Nothing here reads the
// database or shows anything: what the rules need beyond the row comes in the records below.
namespace billing {

// What the run read once for all its titles.
struct ParametrosBoleto
{
    QString Metodo_Faturamento; // calculo_faturamento of the configuration
    QString Calculo_Mora;
    int OpcaoValor = 0; // 0 face value, 1 open value, 2 value updated to the base date
    // Q_DadosCedente: the issuing company.
    QString cedente, cgc, endereco, cep, bairro, cidade, uf;
    // DESCONTO_ABATIMENTO_BOLETO of Q_Parametros is 1: rebates go on the slip.
    bool descontoAbatimentoBoleto = false;
    // IMPRIME_COMPROVANTE_ENTREGA of Q_ParametrosFinanceiro; null when the company has no row.
    QVariant imprimeComprovanteEntrega;
    // The print-only path's rules (B_ImpressaoLaser) in place of the run's: the beneficiary code
    // formatted "000000000" with CODIGO_EMPRESA_BANCO as agreement for every bank (no rules of banks
    // 707, 224 and 33), no beneficiary name of bank 604, no 7-position flag of bank 104; "METODO_B"
    // without its protest line; "METODO_E" with its fine, protest and payment-order lines, in that
    // order, for every bank but 453 (bank 1 included).
    bool impressaoLaser = false;
};

// Q_AgenciaBoleto: the agency of the account used and the correspondent agency and account.
struct AgenciaBoleto
{
    QString codigoAgencia, digitoAgencia, postoAgencia;
    QString codigoAgenciaCorrespondente, digitoAgenciaCorrespondente;
    QString numeroContaCorrespondente, digitoContaCorrespondente;
};

// Q_Observacao_Banco: the slip observation of the account or of the bank (null: none).
struct ObservacaoBanco
{
    QVariant observacao;
    int gerarObsPadraoVariaveis = 0;
};

// The first note and order related to the title, for the observation's placeholders.
struct RelacoesTitulo
{
    QString notaSaida;
    QString numeroPedido;
};

// What filling leaves besides the slip: the form's per-title values, the observation after its
// placeholders, and whether it held the rebate or the protest-days placeholder.
struct BoletoPreenchido
{
    QString V_PostoAgencia;
    QString V_DadosAgenciaBoleto;
    QString V_ObservacaoBoleto;
    QString observacao;
    bool ObservacaoValorAbatimento = false;
    bool ObservacaoDiasProtesto = false;
};

// Fills the slip from the current row of the title query: the slip's fields in their order, the
// instructions and observation, the payer, the rebate, the guarantor and the proof of delivery.
// The slip should come fresh (its design values): nothing is cleared that the rules do not set.
BoletoPreenchido PreencheBoleto(slip::TBolTitulo& BolBoleto, const db::DataSet& titulo,
                                const ParametrosBoleto& parametros, const AgenciaBoleto& agencia,
                                const ObservacaoBanco& observacaoBanco, const RelacoesTitulo& relacoes,
                                const QString& NumeroBoletoTitulo, const QDateTime& agora);

// The printed portfolio of a title by its bank's rules.
QString CarteiraBoleto(const QVariant& carteiraImpressao, int banco, const QString& carteira,
                       const QString& metodoFaturamento, int cobrancaRegistrada, int tipoCobrancaCarteira);

// The observation with its placeholders replaced ("<numero nota>", "<valor multa>", "<dias
// protesto>"...), and whether it held the rebate and protest-days placeholders.
struct ObservacaoSubstituida
{
    QString texto;
    bool valorAbatimento = false;
    bool diasProtesto = false;
};
ObservacaoSubstituida SubstituiVariaveisObservacao(const QString& observacao, const db::DataSet& titulo,
                                                   int gerarObsPadraoVariaveis, int OpcaoValor,
                                                   const RelacoesTitulo& relacoes);

// Instruction lines 1 to 8, each at most 70 characters: the observation's first eight sentences
// (cut at each period, line breaks removed) when it is not blank, else the slip's instruction lines.
std::array<QString, 8> LinhasInstrucao(const QString& observacao, const QStringList& instrucoes);

// The guarantor's CNPJ: its digits as a number of at least 14 digits; 15 zeros without digits.
QString FormataInscricaoAvalista(const QString& cnpj);

} // namespace billing
