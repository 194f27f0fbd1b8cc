#pragma once

#include <QString>

// The statements of the slip form, in the ERP's dialect.
namespace billing::sql {

// The titles to process, one row per title, with their bank, accounts, portfolio, payer and
// beneficiary, restricted by the marked blocks "CRITERIO-00" (titles of key list 10) and
// "CRITERIO-01" (titles of the notes of key list 9), both active as written. Parameters OPCAO_VALOR
// and DATA_BASE. The "laser" text is the form's own; the "avulsa" one serves while the server-mode
// manager shows its NF-e or NFS-e page.
QString boletoLaser();
QString boletoAvulso();

// The outer filter of the title queries over their inner view t: the marked blocks "CRITERIO-00"
// (titles of key list 10) and "CRITERIO-01" (titles of the notes of key list 9), both active.
QString criteriosTitulos();
// The rebate of the title aliased tr: the sum of its instructions that change the amount ('A')
// with a numeric complement, those of modification 'S' subtracting; 0 without any. `restricao`
// ("AND ...") narrows the instructions (ti, ic).
QString abatimentoTitulo(const QString& restricao = QString());

QString parametros();           // Q_Parametros: codigo_empresa
QString parametrosFinanceiro(); // Q_ParametrosFinanceiro: CODIGO_EMPRESA
QString dadosCedente();         // Q_DadosCedente: CODIGO_EMPRESA (companies 3 and 4 under "METODO_E")
QString observacaoBanco();      // Q_Observacao_Banco: SEQUENCIAL_CONTA_CORRENTE, BANCO
QString agenciaBoleto();        // Q_AgenciaBoleto: SEQUENCIAL_CONTA_CORRENTE, SEQ_CONTA_CORRESPONDENTE
QString duplicata();            // Q_Duplicata: the trade bills of the notes of key list 8
// The texts Q_Duplicata takes for a meat-packing or soap company (ConsultaDuplicata), same columns:
QString duplicataMetodoC();     // each receivable at its own value, also when tied to the order
QString duplicataSemTitulo();   // one bill per note, its total, due on its issue date
QString duplicataMarchant();    // the payer is the load list's dealer (ROMANEIO.MARCHANT)
QString dadosEmail();           // qryDadosEmail: SEQUENCIAL_TITULO_RECEBER
QString empresaEnviaEmail();    // whether the title's company e-mails slips: SEQUENCIAL_TITULO_RECEBER
QString entidade();             // qryEntidade: id_entidade
QString notaFiscalTitulo();     // NF-e number and series of a title: SEQUENCIAL_TITULO_RECEBER (text)
QString tituloReceberBoleto();  // qryTituloReceberBoleto: SEQUENCIAL_TITULO_RECEBER
QString faixaNossoNumero();     // the range check: CODIGO_BANCO, SEQ_NUMERO_CONTA
QString relacoesTitulo();       // first note and order of a title: SEQUENCIAL_TITULO_RECEBER

} // namespace billing::sql
