#pragma once

#include "bol_cob_cod_bar.h"
#include "currency.h"
#include "slip_engine_export.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

namespace report {
class Document;
}

namespace slip {

class SlipLayout;
class TBoleto;
class TBoleto104;
class TBoleto021;
class TBoletoSemRegistro;

enum class TTipoInscricao { tiPessoaFisica, tiPessoaJuridica, tiOutro };
enum class TAceiteDocumento { adSim, adNao };
enum class TImprimeComprovanteEntrega { aSim, aNao };
enum class TImprimeFichaRegistro { tSim, tNao };
enum class TEmissaoBoleto { ebBancoEmite, ebClienteEmite, ebBancoReemite, ebBancoNaoReemite };
enum class TLayoutArquivo { laCNAB240, laCNAB400, laOutro };
enum class TTipoMovimento { tmRemessa, tmRetorno, tmRemessaTeste, tmRetornoTeste, tmOutro };

enum class TEspecieDocumento {
    edAluguel,
    edApoliceSeguro,
    edCheque,
    edContrato,
    edContribuicaoConfederativa,
    edCosseguros,
    edDividaAtivaEstado,
    edDividaAtivaMunicipio,
    edDividaAtivaUniao,
    edDuplicataMercantil,
    edDuplicataMercantialIndicacao,
    edDuplicataRural,
    edDuplicataServico,
    edDuplicataServicoIndicacao,
    edFatura,
    edLetraCambio,
    edMensalidadeEscolar,
    edNotaCreditoComercial,
    edNotaCreditoExportacao,
    edNotaCreditoIndustrial,
    edNotaCreditoRural,
    edNotaDebito,
    edNotaPromissoria,
    edNotaPromissoriaRural,
    edNotaSeguro,
    edOutros,
    edParcelaConsorcio,
    edRecibo,
    edTriplicataMercantil,
    edTriplicataServico,
    edWarrant
};

// Remittance occurrences first, then return occurrences; the bank files map them to their codes.
enum class TTipoOcorrencia {
    toRemessaRegistrar,
    toRemessaBaixar,
    toRemessaDebitarEmConta,
    toRemessaConcederAbatimento,
    toRemessaCancelarAbatimento,
    toRemessaConcederDesconto,
    toRemessaCancelarDesconto,
    toRemessaAlterarVencimento,
    toRemessaProtestar,
    toRemessaCancelarInstrucaoProtesto,
    toRemessaDispensarJuros,
    toRemessaAlterarNomeEnderecoSacado,
    toRemessaAlterarNumeroControle,
    toRemessaOutrasOcorrencias,
    toRetornoRegistroConfirmado,
    toRetornoRegistroRecusado,
    toRetornoComandoRecusado,
    toRetornoLiquidado,
    toRetornoLiquidadoEmCartorio,
    toRetornoLiquidadoParcialmente,
    toRetornoLiquidadoSaldoRestante,
    toRetornoLiquidadoSemRegistro,
    toRetornoLiquidadoPorConta,
    toRetornoBaixaSolicitada,
    toRetornoBaixado,
    toRetornoBaixadoPorDevolucao,
    toRetornoBaixadoFrancoPagamento,
    toRetornoBaixaPorProtesto,
    toRetornoRecebimentoInstrucaoBaixar,
    toRetornoBaixaOuLiquidacaoEstornada,
    toRetornoTituloEmSer,
    toRetornoRecebimentoInstrucaoConcederAbatimento,
    toRetornoAbatimentoConcedido,
    toRetornoRecebimentoInstrucaoCancelarAbatimento,
    toRetornoAbatimentoCancelado,
    toRetornoRecebimentoInstrucaoConcederDesconto,
    toRetornoDescontoConcedido,
    toRetornoRecebimentoInstrucaoCancelarDesconto,
    toRetornoDescontoCancelado,
    toRetornoRecebimentoInstrucaoAlterarDados,
    toRetornoDadosAlterados,
    toRetornoRecebimentoInstrucaoAlterarVencimento,
    toRetornoVencimentoAlterado,
    toRetornoAlteracaoDadosNovaEntrada,
    toRetornoAlteracaoDadosBaixa,
    toRetornoRecebimentoInstrucaoProtestar,
    toRetornoProtestado,
    toRetornoRecebimentoInstrucaoSustarProtesto,
    toRetornoProtestoSustado,
    toRetornoInstrucaoProtestoRejeitadaSustadaOuPendente,
    toRetornoDebitoEmConta,
    toRetornoRecebimentoInstrucaoAlterarNomeSacado,
    toRetornoNomeSacadoAlterado,
    toRetornoRecebimentoInstrucaoAlterarEnderecoSacado,
    toRetornoEnderecoSacadoAlterado,
    toRetornoEncaminhadoACartorio,
    toRetornoRetiradoDeCartorio,
    toRetornoRecebimentoInstrucaoDispensarJuros,
    toRetornoJurosDispensados,
    toRetornoManutencaoTituloVencido,
    toRetornoRecebimentoInstrucaoAlterarTipoCobranca,
    toRetornoTipoCobrancaAlterado,
    toRetornoDespesasProtesto,
    toRetornoDespesasSustacaoProtesto,
    toRetornoDebitoCustasAntecipadas,
    toRetornoCustasCartorioDistribuidor,
    toRetornoCustasEdital,
    toRetornoProtestoOuSustacaoEstornado,
    toRetornoDebitoTarifas,
    toRetornoAcertoDepositaria,
    toRetornoOutrasOcorrencias
};

class SLIP_ENGINE_EXPORT TBolEndereco
{
public:
    QString Rua;
    QString Numero;
    QString Complemento;
    QString Bairro;
    QString Cidade;
    QString EMail;

    // A short fixed-capacity text: a longer value is cut.
    const QString& Estado() const { return m_estado; }
    void setEstado(const QString& valor) { m_estado = valor.left(2); }
    // The CEP as typed, without the marks it may carry (". -" and blanks) and with every other
    // character kept: the files refuse a CEP that is not eight digits at most instead of losing one.
    const QString& CEP() const { return m_cep; }
    void setCEP(const QString& valor);

    void Assign(const TBolEndereco& origem) { *this = origem; }

private:
    QString m_estado;
    QString m_cep;
};

class SLIP_ENGINE_EXPORT TBolBanco
{
public:
    // Always three characters or empty: the stored value is right-aligned to three digits, and 000
    // means no bank.
    const QString& Codigo() const { return m_codigo; }
    void setCodigo(const QString& valor);

    QString Digito() const;
    QString Nome() const;

    void Assign(const TBolBanco& origem) { setCodigo(origem.Codigo()); }

private:
    QString m_codigo;
};

class SLIP_ENGINE_EXPORT TBolContaBancaria
{
public:
    TBolBanco Banco;
    QString CodigoAgencia;
    QString DigitoAgencia;
    QString PostoAgencia;
    QString NumeroConta;
    QString DigitoConta;
    QString BancoCorrespondente;
    QString CodigoAgenciaCorrespondente;
    QString DigitoAgenciaCorrespondente;
    QString NumeroContaCorrespondente;
    QString DigitoContaCorrespondente;
    QString CIP;
    QString NomeCliente;
    QString TipoConta;
    QString UsoBanco;
    QString TipoContrato;
    QString NumeroContrato;
    QString DigitoContrato;
    QString BoletoResponsabilidade;
    int ImprimirDigitoBoleto = 0;
    int NossoNumeroRegraPadrao = 0;

    // The correspondent fields, CIP, BoletoResponsabilidade, ImprimirDigitoBoleto and
    // NossoNumeroRegraPadrao belong to the target account and stay.
    void Assign(const TBolContaBancaria& origem);
};

class SLIP_ENGINE_EXPORT TBolPessoa
{
public:
    TTipoInscricao TipoInscricao = TTipoInscricao::tiPessoaFisica;
    QString NumeroCPFCGC;
    QString Nome;
    QString RazaoSocial;
    TBolEndereco Endereco;
    TBolContaBancaria ContaBancaria;
    QString EnderecoCedente;

    void Assign(const TBolPessoa& origem);
};

class SLIP_ENGINE_EXPORT TBolCedente : public TBolPessoa
{
public:
    QString CodigoConvenio;
    QString IdentificacaoEmpresa;
    QString CodigoEmpresaBanco;
    QString CodigoCedente;
    QString DigitoCodigoCedente;
    QString LinhaDigitavelRecibPagador;
    bool Cedente7posicoes = false;

    using TBolPessoa::Assign;
    // IdentificacaoEmpresa and CodigoEmpresaBanco stay as they were.
    void Assign(const TBolCedente& origem);
};

// One slip. Owned by its parent object when it has one.
class SLIP_ENGINE_EXPORT TBolTitulo : public QObject
{
public:
    explicit TBolTitulo(QObject* AOwner = nullptr);

    TTipoOcorrencia TipoOcorrencia = TTipoOcorrencia::toRemessaRegistrar;
    QString OcorrenciaOriginal;
    QString MotivoRejeicaoComando;
    TBolCedente Cedente;
    TBolPessoa Sacado;
    QString LocalPagamento = QStringLiteral("PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO");
    QString SeuNumero;
    QString NossoNumero;
    QString NumeroDocumento;
    QString Carteira;
    TAceiteDocumento AceiteDocumento = TAceiteDocumento::adNao;
    TImprimeComprovanteEntrega ImprimeComprovanteEntrega = TImprimeComprovanteEntrega::aNao;
    TImprimeFichaRegistro ImprimeFichaRegistro = TImprimeFichaRegistro::tNao;
    TEspecieDocumento EspecieDocumento = TEspecieDocumento::edRecibo;
    // A null date is a date not set.
    QDateTime DataProcessamento;
    QDateTime DataDocumento;
    QDateTime DataVencimento;
    QDateTime DataOcorrencia;
    QDateTime DataCredito;
    QDateTime DataAbatimento;
    QDateTime DataDesconto;
    QDateTime DataMoraJuros;
    QDateTime DataProtesto;
    QDateTime DataBaixa;
    Currency ValorDocumento;
    Currency DescontoAbatimento;
    Currency ValorCobrado;
    Currency ValorDespesaCobranca;
    Currency ValorIOF;
    Currency ValorOutrasDespesas;
    Currency ValorAbatimento;
    Currency ValorDesconto;
    Currency ValorMoraJuros;
    Currency ValorOutrosCreditos;
    QStringList Instrucoes;
    int TipoIdentificadorBoleto = 4;
    int CobrancaRegistrada = 1;
    QString Parcela;
    QString DataJuliana;
    // Filled by CodigoBarra(): the free field for bank 021, empty for every other bank.
    QString ChaveASBACE;
    TEmissaoBoleto EmissaoBoleto = TEmissaoBoleto::ebClienteEmite;
    TBolPessoa SacadoAvalista;
    int GeraObsevacaoPadraoVariaveis = 0;

    // DataJuliana and ChaveASBACE of this slip stay as they were.
    void Assign(const TBolTitulo& origem);

    // The check digit of NossoNumero by the rules of the beneficiary's bank.
    QString CalcularDigitoNossoNumero() const;
    QString DigitoNossoNumero() const { return CalcularDigitoNossoNumero(); }

    // Builds the 44-digit bar code and sets ChaveASBACE, once the slip passes the check every layout
    // passes too (validarBoleto). The free field is computed once per slip: reading again gives the
    // same code while nothing the bank's rules read changed.
    TBolCobCodBar CodigoBarra();

    // Fill a layout (files under impressao/). A NossoNumero that is empty or zero is refused before
    // anything is filled; a failure leaves the layout partly filled. Filling reads CodigoBarra.
    void PrepararBoleto(TBoleto& ABoleto);
    void PrepararBoleto104(TBoleto104& ABoleto);
    void PrepararBoleto021(TBoleto021& ABoleto);
    void PrepararBoletoSemRegistro(TBoletoSemRegistro& ABoleto);

    // The layout of the slip's bank (the general one, or that of bank 104, 021 or 399 without
    // registration), filled: what Visualizar, Imprimir and GerarPDF put on paper, for a caller that
    // lays slips out on pages of its own.
    std::unique_ptr<SlipLayout> LayoutPreenchido();

    // The layout of the slip's bank, filled, in the preview (blocking until it closes) or on the
    // report's printer.
    void Visualizar();
    void Imprimir();

    // Writes the slip as a PDF in the temporary folder and returns its path; "I" as the first
    // character of Operacao then prints it, "V" shows it. OrigemGeracao "A" leaves the report's
    // printer alone; any other points it at the first installed printer named like "PDF".
    // MensagemInstrucao gets the instruction lines printed. A failure leaves no file.
    QString GerarPDF(const QString& Operacao, const QString& OrigemGeracao, QStringList& MensagemInstrucao);
    // "Tit", NossoNumero, NumeroDocumento (characters a file name cannot carry become "-") and the
    // digits of the current date and time, ".pdf". GerarPDF adds "_2", "_3"... to a name in use.
    QString NomeArquivoPDF() const;
    static void SelecionarImpressoraPDF(SlipLayout& ARelatorio);
    // Prepares the report and writes its pages as the PDF file AArquivo, whole or not at all;
    // returns the pages written.
    static report::Document SalvarRelatorioPDF(SlipLayout& ARelatorio, const QString& AArquivo,
                                               const QString& AOrigemGeracao);

    // The first page of the general layout, whatever the bank, as a monochrome picture of 96 dots
    // per inch (794 x 1123); and its compensation slip cut out of it. The caller owns them.
    QImage ImagemBoleto();
    QImage ImagemFichaCompensacao();

    // The sum of three numbers held in texts, as text; exact decimal arithmetic.
    static QString ModuloHsbc(const QString& Valor1, const QString& Valor2, const QString& Valor3);

private:
    // The one check of a slip before its bar code or any layout is made: a nosso número that is a
    // number and not zero, a due date with a factor from 0001 to 9999, an amount from one cent to
    // what the bar code holds, and the bank's rules for the free field and the printed texts, which
    // refuse a value they would cut or a required one left blank. Returns the free field.
    QString validarBoleto();
    QString chaveCampoLivre() const;
    QString campoLivre(const QString& banco);

    QString m_chaveCampoLivre;
    QString m_campoLivre;
};

} // namespace slip
