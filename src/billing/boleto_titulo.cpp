#include "billing/boleto_titulo.h"

#include "BolCobranca.h"
#include "billing/campos.h"
#include "frame/U_MERVA.h"
#include "frame/U_Utilitarios.h"
#include "platform/core/format_settings.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"

#include <cmath>
#include <functional>

namespace billing {
namespace {

using slip::Currency;
using slip::TBolTitulo;

using namespace campos;

Currency moeda(double valor)
{
    return Currency::fromUnits(std::llround(valor * double(Currency::UnitsPerWhole)));
}

QString formata(const char* formato, double valor)
{
    return platform::FormatSettings::instance().formatFloat(QLatin1String(formato), valor);
}

QString formataData(const db::DataSet& q, const char* nome)
{
    const db::Field& f = campo(q, nome);
    if (f.isNull() || f.asString().trimmed().isEmpty())
        return {};
    // DATA_PROTESTO comes as text already written dd/mm/yyyy.
    if (f.dataType() == db::FieldType::String)
        return f.asString();
    return f.asDateTime().date().toString(QStringLiteral("dd/MM/yyyy"));
}

QString codigoFormatado(const QString& codigo, int largura)
{
    bool ok = false;
    const qint64 n = codigo.trimmed().toLongLong(&ok);
    if (!ok)
        return codigo.trimmed();
    return QString::number(n).rightJustified(largura, QLatin1Char('0'));
}

// Step 20: instructions, observation and the billing methods' fixed lines.
void PreencheInstrucoes(TBolTitulo& b, const db::DataSet& q, const ParametrosBoleto& p,
                        const ObservacaoBanco& obs, const RelacoesTitulo& relacoes, BoletoPreenchido& r)
{
    b.GeraObsevacaoPadraoVariaveis = 0;
    b.Instrucoes.clear();
    const QString bancoCorrespondente = b.Cedente.ContaBancaria.BancoCorrespondente;
    const bool correspondente320 = bancoCorrespondente == QLatin1String("320");
    const int banco = inteiro(q, "CODIGO_BANCO");
    if (!obs.observacao.isNull()) {
        if (!correspondente320)
            b.Instrucoes << QStringLiteral("  ");
        b.GeraObsevacaoPadraoVariaveis = obs.gerarObsPadraoVariaveis;
        const ObservacaoSubstituida s = SubstituiVariaveisObservacao(
            obs.observacao.toString(), q, obs.gerarObsPadraoVariaveis, p.OpcaoValor, relacoes);
        r.observacao = s.texto;
        r.ObservacaoValorAbatimento = s.valorAbatimento;
        r.ObservacaoDiasProtesto = s.diasProtesto;
        b.Instrucoes << s.texto;
    }
    r.V_ObservacaoBoleto = obs.observacao.toString();
    const bool semObservacao = obs.observacao.isNull();

    const QString especie = texto(q, "ESPECIE_BOLETO").trimmed();
    if (especie == QLatin1String("DM"))
        b.EspecieDocumento = slip::TEspecieDocumento::edDuplicataMercantil;
    else if (especie == QLatin1String("DMI"))
        b.EspecieDocumento = slip::TEspecieDocumento::edDuplicataMercantialIndicacao;

    const QString& metodo = p.Metodo_Faturamento;
    const QString multa = platform::FormatSettings::instance().formatFloat(numero(q, "MULTA"));
    if (metodo == QLatin1String("METODO_B") && inteiro(q, "EMPRESA_LOCAL") == 1) {
        if (!p.impressaoLaser)
            b.Instrucoes << QStringLiteral("  ")
                         << (numero(q, "VALOR") > 300
                                 ? QStringLiteral("PROTESTAR APOS 05 DIAS CORRIDOS DO VENCIMENTO")
                                 : QStringLiteral("PROTESTAR APOS 20 DIAS CORRIDOS DO VENCIMENTO"));
        b.Instrucoes << QStringLiteral("  ") << QStringLiteral("C.N.P.J./CEDENTE - ") + p.cgc
                     << QStringLiteral("  ");
        if (semObservacao)
            b.Instrucoes << QStringLiteral("  ") << QStringLiteral("  ");
        b.Instrucoes << QStringLiteral("(") + texto(q, "CODIGO_CLIENTE_REPRESENTANTE") +
                            QStringLiteral(") (NF: ") + relacoes.notaSaida + QStringLiteral(")");
    } else if (metodo == QLatin1String("METODO_E") && semObservacao) {
        if (banco == 453) {
            b.EspecieDocumento = slip::TEspecieDocumento::edFatura;
            if (p.OpcaoValor != 2)
                b.Instrucoes << QStringLiteral("Apos o vencimento cobrar ") + multa + QStringLiteral("%");
            b.Instrucoes << QStringLiteral("Sujeito a protesto apos 05 dias do vencimento");
        } else if (!correspondente320 && p.impressaoLaser) {
            b.EspecieDocumento = slip::TEspecieDocumento::edFatura;
            b.Instrucoes << QStringLiteral("Apos o vencimento cobrar ") + multa + QStringLiteral("%");
            if (!r.ObservacaoDiasProtesto)
                b.Instrucoes << QStringLiteral("Sujeito a protesto apos 03 dias do vencimento");
            b.Instrucoes << QStringLiteral("***Ordem de pagamento nao quita o boleto***");
        } else if (!correspondente320) {
            b.EspecieDocumento = slip::TEspecieDocumento::edFatura;
            if (banco != 1) {
                if (p.OpcaoValor != 2)
                    b.Instrucoes << QStringLiteral("Apos o vencimento cobrar ") + multa + QStringLiteral("%");
                b.Instrucoes << QStringLiteral("***Ordem de pagamento nao quita o boleto***");
                if (!r.ObservacaoDiasProtesto)
                    b.Instrucoes << QStringLiteral("Sujeito a protesto apos 03 dias do vencimento");
            }
        }
    } else if (metodo == QLatin1String("METODO_H") && banco == 107) {
        b.EspecieDocumento = slip::TEspecieDocumento::edFatura;
        if (p.OpcaoValor != 2)
            b.Instrucoes << QStringLiteral("Após o vencimento cobrar R$") +
                                formata(",0.00", numero(q, "MULTA") * numero(q, "VALOR")) +
                                QStringLiteral(" diários, referentes a mora.");
        b.Instrucoes << QStringLiteral(
            "Crédito empenhado ao banco BBM o pagamento somente pode ser feito por este boleto.");
    }
    if (p.OpcaoValor == 2)
        b.Instrucoes
            << QStringLiteral(
                   "ESTE BOLETO DESTINA-SE A PAGAMENTO EXCLUSIVO ATÉ A DATA EXPRESSA NO CAMPO VENCIMENTO.")
            << QStringLiteral("VALOR COBRADO ATUALIZADO COM JUROS, MULTA E DEDUÇÕES DEVIDOS.");
}

// Step 19, the slip's fields in their order.
void PreencheCampos(TBolTitulo& b, const db::DataSet& q, const ParametrosBoleto& p, const AgenciaBoleto& ag,
                    const QString& NumeroBoletoTitulo, const QDateTime& agora, BoletoPreenchido& r)
{
    const int banco = inteiro(q, "CODIGO_BANCO");
    slip::TBolCedente& cedente = b.Cedente;
    slip::TBolContaBancaria& conta = cedente.ContaBancaria;

    if (!nulo(q, "LOCAL_PAGAMENTO"))
        b.LocalPagamento = texto(q, "LOCAL_PAGAMENTO");
    else if (banco == 341)
        b.LocalPagamento = QStringLiteral("APÓS O VENCIMENTO PAGUE SOMENTE NO ITAÚ");
    else
        b.LocalPagamento = texto(q, "CIDADE");
    cedente.LinhaDigitavelRecibPagador = texto(q, "LINHA_DIGITAVEL_RECIB_PAGADOR");
    b.DataVencimento = data(q, "DATA_VENCIMENTO");
    b.DataJuliana = texto(q, "VENCIMENTO_JULIANO");
    b.Parcela = texto(q, "PARCELA");
    b.TipoIdentificadorBoleto = inteiro(q, "TIPO_IDENTIFICADOR_BOLETO");
    b.CobrancaRegistrada = inteiro(q, "COBRANCA_REGISTRADA");
    conta.Banco.setCodigo(banco == 107 || banco == 741 ? QStringLiteral("237") : texto(q, "CODIGO_BANCO"));

    cedente.Nome = texto(q, "NOME_CEDENTE").isEmpty() ? p.cedente : texto(q, "NOME_CEDENTE");
    if (banco == 604 && !p.impressaoLaser)
        cedente.Nome = texto(q, "NOME_BENEFICIARIO");
    if (inteiro(q, "IMPRIME_ENDERECO_CEDENTE") == 1)
        cedente.EnderecoCedente = texto(q, "ENDERECO_CEDENTE");
    cedente.IdentificacaoEmpresa = texto(q, "IDENTIFICACAO_EMPRESA_COBRANCA");
    cedente.CodigoEmpresaBanco = texto(q, "CODIGO_EMPRESA_BANCO");

    const QString codigoCedente = texto(q, "CODIGO_CEDENTE");
    if (p.impressaoLaser) {
        cedente.CodigoCedente = codigoFormatado(codigoCedente, 9);
        cedente.DigitoCodigoCedente = texto(q, "DIGITO_CEDENTE");
        cedente.CodigoConvenio = texto(q, "CODIGO_EMPRESA_BANCO");
    } else if (banco == 707) {
        cedente.CodigoCedente = codigoFormatado(texto(q, "CODIGO_CEDENTE_DAYCOVAL"), 9);
        cedente.DigitoCodigoCedente = texto(q, "DIGITO_CEDENTE_DAYCOVAL");
        cedente.CodigoConvenio = texto(q, "OPERACAO_DAYCOVAL");
    } else if (banco == 224) {
        cedente.CodigoCedente = codigoFormatado(codigoCedente, 9);
        cedente.DigitoCodigoCedente = texto(q, "DIGITO_CEDENTE");
        cedente.CodigoConvenio = texto(q, "OPERACAO_DAYCOVAL");
    } else {
        cedente.CodigoCedente =
            codigoFormatado(codigoCedente, banco == 33 && codigoCedente.size() <= 7 ? 7 : 9);
        cedente.DigitoCodigoCedente = texto(q, "DIGITO_CEDENTE");
        cedente.CodigoConvenio = texto(q, "CODIGO_EMPRESA_BANCO");
    }
    // Bank 1's agreement is the account's; the nosso número's prefix stands in only when the
    // account names none (17 characters: the first 7, else the first 6).
    if (banco == 1 && cedente.CodigoConvenio.trimmed().isEmpty())
        cedente.CodigoConvenio = NumeroBoletoTitulo.left(NumeroBoletoTitulo.size() == 17 ? 7 : 6);
    if (!p.impressaoLaser)
        cedente.Cedente7posicoes = banco == 104 && codigoCedente.size() == 7;

    conta.NumeroConta = texto(q, "CONTA_CORRENTE_DEFAULT");
    conta.DigitoConta = texto(q, "DIGITO_CONTA_CORRENTE_DEFAULT");
    conta.TipoConta = texto(q, "TIPO_CONTA");
    conta.BancoCorrespondente = texto(q, "BANCO_CORRESPONDENTE");
    conta.UsoBanco = texto(q, "USO_BANCO_COBRANCA");
    conta.ImprimirDigitoBoleto = inteiro(q, "IMPRIME_DIGITO_VERIFICADOR");
    conta.CIP = texto(q, "CIP");
    conta.NossoNumeroRegraPadrao = inteiro(q, "NOSSO_NUMERO_REGRA_PADRAO");
    conta.BoletoResponsabilidade =
        nulo(q, "BOLETO_RESPONSABILIDADE") ? QStringLiteral("B") : texto(q, "BOLETO_RESPONSABILIDADE");
    b.AceiteDocumento = texto(q, "ACEITE_COBRANCA") == QLatin1String("S") ? slip::TAceiteDocumento::adSim
                                                                          : slip::TAceiteDocumento::adNao;
    if (banco == 246 || banco == 643)
        cedente.CodigoConvenio = texto(q, "CODIGO_CONVENIO_PAGAMENTO");
    if (banco == 453) {
        const QString identificacao = texto(q, "IDENTIFICACAO_EMPRESA_COBRANCA");
        conta.TipoContrato = identificacao.mid(4, 2);
        conta.NumeroContrato = identificacao.mid(6, 7);
        conta.DigitoContrato = identificacao.mid(13, 1);
    }
    if (conta.BancoCorrespondente == QLatin1String("320")) {
        cedente.RazaoSocial = p.cedente;
        cedente.NumeroCPFCGC = FormataNumero15(p.cgc);
        cedente.Endereco.Rua = p.endereco;
        cedente.Endereco.setCEP(p.cep);
        cedente.Endereco.Bairro = p.bairro;
        cedente.Endereco.Cidade = p.cidade;
        cedente.Endereco.setEstado(p.uf);
    }
    if (conta.Banco.Codigo() == QLatin1String("399") && inteiro(q, "COBRANCA_REGISTRADA") == 0) {
        cedente.Endereco.Rua = texto(q, "ENDERECO_CEDENTE");
        cedente.Endereco.Complemento = texto(q, "COMPLEMENTO_CEDENTE");
    }

    conta.CodigoAgencia = ag.codigoAgencia;
    conta.DigitoAgencia = ag.digitoAgencia;
    conta.CodigoAgenciaCorrespondente = ag.codigoAgenciaCorrespondente;
    conta.DigitoAgenciaCorrespondente = ag.digitoAgenciaCorrespondente;
    conta.NumeroContaCorrespondente = ag.numeroContaCorrespondente;
    conta.DigitoContaCorrespondente = ag.digitoContaCorrespondente;
    conta.PostoAgencia = ag.postoAgencia;
    r.V_PostoAgencia = ag.postoAgencia;
    r.V_DadosAgenciaBoleto = QStringList{ag.codigoAgencia,
                                         ag.digitoAgencia,
                                         ag.codigoAgenciaCorrespondente,
                                         ag.digitoAgenciaCorrespondente,
                                         ag.numeroContaCorrespondente,
                                         ag.digitoContaCorrespondente}
                                 .join(QLatin1Char('|'));

    b.DataDocumento = data(q, "DATA_EMISSAO");
    b.NumeroDocumento = AjustaNomeArquivo(texto(q, "NUMERO_TITULO"));
    b.DataProcessamento = agora;
    b.NossoNumero = NumeroBoletoTitulo;
    b.Carteira = CarteiraBoleto(campo(q, "CARTEIRA_IMPRESSAO").value(), banco, texto(q, "CARTEIRA"),
                                p.Metodo_Faturamento, inteiro(q, "COBRANCA_REGISTRADA"),
                                inteiro(q, "TIPO_COBRANCA_CARTEIRA"));
    b.ValorDocumento = moeda(numero(q, "VALOR"));
    if (p.OpcaoValor != 2) {
        const QString& metodo = p.Metodo_Faturamento;
        if (metodo == QLatin1String("METODO_C") || metodo == QLatin1String("METODO_H") ||
            metodo == QLatin1String("METODO_E")) {
            b.ValorAbatimento = moeda(numero(q, "VALOR_DESCONTO"));
            if (metodo == QLatin1String("METODO_E"))
                b.DataAbatimento = data(q, "DATA_DESCONTO");
        } else {
            b.DataDesconto = data(q, "DATA_DESCONTO");
            b.ValorDesconto = moeda(numero(q, "VALOR_DESCONTO"));
        }
        b.ValorMoraJuros = moeda(p.Calculo_Mora == QLatin1String("METODO_C")
                                     ? numero(q, "VALOR") * numero(q, "MORA_DIARIA") / 100.0
                                     : numero(q, "MORA_DIARIA"));
    }
}

// Steps 21 to 24: payer, rebate, guarantor, proof of delivery.
void PreenchePessoas(TBolTitulo& b, const db::DataSet& q, const ParametrosBoleto& p,
                     const BoletoPreenchido& r)
{
    b.Sacado.Nome = texto(q, "NOME_CLIENTE");
    if (texto(q, "TIPO_INSCRICAO") != QLatin1String("F")) {
        b.Sacado.TipoInscricao = slip::TTipoInscricao::tiPessoaJuridica;
        b.Sacado.NumeroCPFCGC = FormataNumero15(texto(q, "CNPJ_CLIENTE"));
    } else {
        b.Sacado.TipoInscricao = slip::TTipoInscricao::tiPessoaFisica;
        b.Sacado.NumeroCPFCGC = texto(q, "CNPJ_CLIENTE");
    }
    b.Sacado.Endereco.Rua = texto(q, "ENDERECO");
    b.Sacado.Endereco.setCEP(texto(q, "CEP"));
    b.Sacado.Endereco.Bairro = texto(q, "BAIRRO");
    b.Sacado.Endereco.Cidade = texto(q, "CIDADE");
    b.Sacado.Endereco.setEstado(texto(q, "UF"));

    b.DescontoAbatimento = !p.descontoAbatimentoBoleto || r.ObservacaoValorAbatimento
                               ? Currency()
                               : moeda(numero(q, "DESCONTO_ABATIMENTO"));

    if (!b.Cedente.ContaBancaria.BancoCorrespondente.isEmpty() ||
        inteiro(q, "IMPRIME_SACADOR_AVALISTA") == 1) {
        b.SacadoAvalista.Nome = texto(q, "SACADOR_AVALISTA");
        b.SacadoAvalista.NumeroCPFCGC = FormataInscricaoAvalista(texto(q, "SACADOR_AVALISTA_CNPJ"));
    }
    if (!p.imprimeComprovanteEntrega.isNull())
        b.ImprimeComprovanteEntrega = p.imprimeComprovanteEntrega.toInt() == 1
                                          ? slip::TImprimeComprovanteEntrega::aSim
                                          : slip::TImprimeComprovanteEntrega::aNao;
}

} // namespace

QString CarteiraBoleto(const QVariant& carteiraImpressao, int banco, const QString& carteira,
                       const QString& metodoFaturamento, int cobrancaRegistrada, int tipoCobrancaCarteira)
{
    if (carteiraImpressao.isNull()) {
        if (banco == 453)
            return QStringLiteral("CS-46");
        if (banco == 422 && metodoFaturamento == QLatin1String("METODO_H"))
            return QStringLiteral("02");
        if (banco == 399)
            return cobrancaRegistrada == 1 ? QStringLiteral("CSB") : QStringLiteral("CNR");
        if (banco == 741)
            return QStringLiteral("19");
        return carteira;
    }
    if (banco == 741)
        return QStringLiteral("19");
    if (banco == 399 && tipoCobrancaCarteira == 0) {
        if (cobrancaRegistrada == 1)
            return QStringLiteral("CSB");
        if (cobrancaRegistrada == 0)
            return QStringLiteral("CNR");
    }
    return carteiraImpressao.toString();
}

ObservacaoSubstituida SubstituiVariaveisObservacao(const QString& observacao, const db::DataSet& q,
                                                   int gerarObsPadraoVariaveis, int OpcaoValor,
                                                   const RelacoesTitulo& relacoes)
{
    ObservacaoSubstituida r;
    r.texto = observacao;
    // A value that cannot be read or converted leaves the text as it was before its placeholder.
    const auto substitui = [&r](const char* marca, const std::function<QString()>& valor) {
        if (!r.texto.contains(QLatin1String(marca)))
            return;
        try {
            r.texto = SubstituiTexto(r.texto, QLatin1String(marca), valor());
        } catch (const std::exception&) {
            // As said above: the placeholder stays.
        }
    };
    const auto valor = [&q](const char* nome) {
        return [&q, nome] { return formata("####0.00", numero(q, nome)); };
    };

    substitui("<numero nota>", [&] { return relacoes.notaSaida; });
    substitui("<numero pedido>", [&] { return relacoes.numeroPedido; });
    substitui("<codigo cliente>",
              [&] { return texto(q, "CODIGO_CLIENTE_REPRESENTANTE").section(u'/', 0, 0); });
    substitui("<codigo agente>", [&] { return texto(q, "CODIGO_CLIENTE_REPRESENTANTE").section(u'/', 1); });
    if (r.texto.contains(QLatin1String("<valor abatimento>"))) {
        r.valorAbatimento = true;
        substitui("<valor abatimento>", [&] {
            const double abatimento = numero(q, "DESCONTO_ABATIMENTO");
            if (gerarObsPadraoVariaveis != 1)
                return formata(",0.00", abatimento);
            return abatimento > 0 && OpcaoValor == 0
                       ? QStringLiteral(" Conceder Abatimento de R$") + formata(",0.00", abatimento) +
                             QStringLiteral(" sobre o Valor do Título")
                       : QString();
        });
    }
    substitui("<valor_multa>", valor("VALOR_MULTA"));
    if (r.texto.contains(QLatin1String("<dias protesto>"))) {
        r.diasProtesto = true;
        substitui("<dias protesto>", [&] {
            const qint64 dias = campo(q, "DIAS_PROTESTO").asInteger();
            if (gerarObsPadraoVariaveis != 1)
                return QString::number(dias);
            return dias > 0 ? QStringLiteral("Sujeito a Protesto após ") + QString::number(dias) +
                                  QStringLiteral(" dias do Vencimento")
                            : QString();
        });
    }
    substitui("<valor multa>", valor("VALOR_MULTA"));
    substitui("<multa>", valor("MULTA"));
    substitui("<percentual multa>", valor("MULTA"));
    substitui("<valor mora diaria>", valor("MORA_DIARIA"));
    substitui("<percentual mora diaria>", valor("PERCENTUAL_MORA_DIARIA"));
    substitui("<valor desconto>", valor("VALOR_DESCONTO"));
    substitui("<percentual desconto>", valor("DESCONTO"));
    substitui("<data desconto>", [&] { return formataData(q, "DATA_DESCONTO"); });
    substitui("<data protesto>", [&] { return formataData(q, "DATA_PROTESTO"); });
    return r;
}

std::array<QString, 8> LinhasInstrucao(const QString& observacao, const QStringList& instrucoes)
{
    std::array<QString, 8> linhas;
    if (!observacao.trimmed().isEmpty()) {
        QString resto = RemoveQuebrasLinha(observacao);
        for (QString& linha : linhas) {
            const int ponto = resto.indexOf(QLatin1Char('.'));
            if (ponto < 0)
                break;
            linha = resto.left(ponto + 1).trimmed().left(70);
            resto.remove(0, ponto + 1);
        }
        return linhas;
    }
    for (int i = 0; i < 8 && i < instrucoes.size(); ++i)
        linhas[size_t(i)] = instrucoes.at(i).left(70);
    return linhas;
}

QString FormataInscricaoAvalista(const QString& cnpj)
{
    const QString digitos = SomenteNumeros(cnpj);
    if (digitos.isEmpty())
        return QStringLiteral("000000000000000");
    QString semZeros = digitos;
    while (semZeros.size() > 1 && semZeros.startsWith(QLatin1Char('0')))
        semZeros.remove(0, 1);
    return semZeros.rightJustified(14, QLatin1Char('0'));
}

BoletoPreenchido PreencheBoleto(slip::TBolTitulo& BolBoleto, const db::DataSet& titulo,
                                const ParametrosBoleto& parametros, const AgenciaBoleto& agencia,
                                const ObservacaoBanco& observacaoBanco, const RelacoesTitulo& relacoes,
                                const QString& NumeroBoletoTitulo, const QDateTime& agora)
{
    BoletoPreenchido r;
    PreencheCampos(BolBoleto, titulo, parametros, agencia, NumeroBoletoTitulo, agora, r);
    PreencheInstrucoes(BolBoleto, titulo, parametros, observacaoBanco, relacoes, r);
    PreenchePessoas(BolBoleto, titulo, parametros, r);
    return r;
}

} // namespace billing
